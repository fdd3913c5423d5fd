// im::common::HttpURLAddress: one target of an HTTP quality task: the URL to
// request and, when not empty, the IP literal to connect to in place of the
// URL's host. A plain value type, ordered by url and then direct_ip (both
// byte-wise) so that it can key the probe's result map.
#ifndef NEROVA_CORE_NETWORK_QUALITY_HTTP_URL_ADDRESS_H_
#define NEROVA_CORE_NETWORK_QUALITY_HTTP_URL_ADDRESS_H_

#include <string>

namespace im::common {

class HttpURLAddress {
 public:
  HttpURLAddress() = default;
  HttpURLAddress(std::string url, std::string direct_ip);
  HttpURLAddress(const HttpURLAddress&) = default;
  HttpURLAddress(HttpURLAddress&&) noexcept = default;
  HttpURLAddress& operator=(const HttpURLAddress&) = default;
  HttpURLAddress& operator=(HttpURLAddress&&) noexcept = default;
  virtual ~HttpURLAddress() = default;

  bool operator<(const HttpURLAddress& other) const;
  bool operator==(const HttpURLAddress& other) const;
  // "url:%s|direct_ip:%s", the URL as UrlLogText gives it (its query only
  // by length), since the text goes to logs.
  std::string ToString() const;

  std::string url;
  std::string direct_ip;
};

}  // namespace im::common

#endif  // NEROVA_CORE_NETWORK_QUALITY_HTTP_URL_ADDRESS_H_
