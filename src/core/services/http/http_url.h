// HttpUrl: a parsed absolute http or https URL (libcurl's URL parser). Used
// by the HTTP client to check and take apart a request URL, by the proxy
// configuration as the PAC cache key, and by every caller that logs a URL:
// ToLogText leaves the query out, since the service URLs carry account
// numbers, enciphered names and signatures there. A value type; any thread.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_URL_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_URL_H_

#include <cstdint>
#include <map>
#include <string>

class HttpUrl {
 public:
  // Parses |url|. A text that is not an absolute http/https URL with a host
  // gives an invalid HttpUrl (every getter then gives "" or 0).
  explicit HttpUrl(const std::string& url);

  bool IsValid() const { return valid_; }
  // "http" or "https".
  const std::string& GetScheme() const { return scheme_; }
  // The host part without brackets, "" when there is none.
  const std::string& GetHost() const { return host_; }
  // The explicit port, else the scheme's (80 or 443).
  uint16_t GetPort() const { return port_; }
  // Host, ":" and port; an IPv6 host keeps its brackets ("[::1]:80").
  std::string GetHostPort() const;
  // The path, "/" when the URL gives none.
  const std::string& GetPath() const { return path_; }
  bool HasQuery() const { return query_length_ != 0; }
  // True when the host is an IPv4 or IPv6 literal.
  bool IsHostIPLiteral() const;
  // True when the URL writes no port (GetPort is then the scheme's).
  bool IsDefaultPort() const { return default_port_; }
  // The user information before "@" (percent-decoding left to the caller),
  // "" when absent.
  const std::string& GetUser() const { return user_; }
  const std::string& GetPassword() const { return password_; }
  // The query without "?", and the fragment without "#"; "" when absent.
  const std::string& GetQuery() const { return query_; }
  const std::string& GetFragment() const { return fragment_; }

  // Splits |query| at "&" into name and value at the first "="; empty
  // parts are skipped, a part without "=" has an empty value, and the
  // first occurrence of a name wins. No percent-decoding.
  static std::map<std::string, std::string> ParseQuery(const std::string& query);
  // |url| with every space written as "%20"; nothing else is encoded.
  static std::string EncodeSpaces(const std::string& url);
  // The host name of a "Host" header value (its port and an IPv6 literal's
  // brackets taken off).
  static std::string HostOfHostHeader(const std::string& value);
  // Puts the IP literal |ip| in place of |host| in |url| (brackets around an
  // IPv6 literal, and a bracketed host's brackets replaced): the first
  // occurrence after the scheme and any user information, so that a host
  // such as "h" or "tt" is not found inside "http". False, |url| unchanged,
  // when |host| is empty or does not occur there.
  static bool ReplaceHost(std::string* url, const std::string& host, const std::string& ip);

  // Scheme, host, port and path, and in place of the query only its length
  // ("?<query:%zu bytes>"), or "<invalid url:%zu bytes>". Safe to log.
  std::string ToLogText() const;
  // As ToLogText for a text that may not even parse.
  static std::string ToLogText(const std::string& url);

 private:
  bool valid_ = false;
  std::string scheme_;
  std::string host_;
  uint16_t port_ = 0;
  std::string path_;
  bool default_port_ = false;
  std::string user_;
  std::string password_;
  std::string query_;
  std::string fragment_;
  std::size_t query_length_ = 0;
  std::size_t text_length_ = 0;
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_URL_H_
