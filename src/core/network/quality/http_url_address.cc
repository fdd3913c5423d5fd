/*
 * Orders, compares and prints HTTP probe targets by URL and direct IP together, so one URL probed
 * through two addresses stays two map keys.
 */
#include "core/network/quality/http_url_address.h"

#include <utility>

#include "core/network/http/url_log_text.h"

namespace im::common {

HttpURLAddress::HttpURLAddress(std::string url, std::string direct_ip)
    : url(std::move(url)), direct_ip(std::move(direct_ip)) {}

bool HttpURLAddress::operator<(const HttpURLAddress& other) const {
  // One three-way compare settles both directions; only equal URLs fall through to direct_ip.
  const int by_url = url.compare(other.url);
  if (by_url != 0) return by_url < 0;
  return direct_ip.compare(other.direct_ip) < 0;
}

bool HttpURLAddress::operator==(const HttpURLAddress& other) const {
  return url == other.url && direct_ip == other.direct_ip;
}

std::string HttpURLAddress::ToString() const { return "url:" + UrlLogText(url) + "|direct_ip:" + direct_ip; }

}  // namespace im::common
