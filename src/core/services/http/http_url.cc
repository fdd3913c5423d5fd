/*
 * Parses a URL with libcurl into plain strings and offers text helpers for queries, Host headers
 * and swapping a host for an IP. The constructor does the parsing once, and the member functions
 * work from the stored parts. The static helpers work on raw text, so they also accept input that
 * never went through the parser, apart from the static ToLogText, which parses first.
 */
#include "core/services/http/http_url.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "core/foundation/log/format_string.h"
#include "core/foundation/util/common_util.h"
#include "platform/net/ip_address.h"

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed URL, "" when absent.
std::string GetPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::string();
  // libcurl allocated the text, so it is copied and then released with curl_free.
  std::string result(text);
  curl_free(text);
  return result;
}

}  // namespace

// Parts are gathered in locals and stored after the last check, so a rejected URL leaves the
// strings empty, the port 0 and valid_ false.
HttpUrl::HttpUrl(const std::string& url) : text_length_(url.size()) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || url.empty()) return;
  // No guessing of a missing scheme: a bare host name is not a URL here.
  // A space is the one character taken as it is and sent percent-encoded
  // (EncodeSpaces); everything else must already be a valid URL.
  if (curl_url_set(handle.get(), CURLUPART_URL, EncodeSpaces(url).c_str(), 0) != CURLUE_OK) return;
  std::string scheme = GetPart(handle.get(), CURLUPART_SCHEME);
  std::string host = GetPart(handle.get(), CURLUPART_HOST);
  if ((scheme != "http" && scheme != "https") || host.empty()) return;
  // libcurl returns an IPv6 host as "[::1]"; it is kept as "::1", and GetHostPort puts the
  // brackets back.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* written_port = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_PORT, &written_port, 0) == CURLUE_OK && written_port != nullptr) {
    curl_free(written_port);
  } else {
    default_port_ = true;
  }
  char* port_text = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_PORT, &port_text, CURLU_DEFAULT_PORT) != CURLUE_OK ||
      port_text == nullptr) {
    return;
  }
  long port = std::strtol(port_text, nullptr, 10);
  curl_free(port_text);
  if (port <= 0 || port > 65535) return;

  scheme_ = scheme;
  host_ = host;
  port_ = static_cast<uint16_t>(port);
  path_ = GetPart(handle.get(), CURLUPART_PATH);
  // Appended, not assigned from "/": GCC 12 sees an overlapping copy in the
  // assignment of a one-character literal (-Wrestrict).
  if (path_.empty()) path_.push_back('/');
  query_ = GetPart(handle.get(), CURLUPART_QUERY);
  query_length_ = query_.size();
  fragment_ = GetPart(handle.get(), CURLUPART_FRAGMENT);
  user_ = GetPart(handle.get(), CURLUPART_USER);
  password_ = GetPart(handle.get(), CURLUPART_PASSWORD);
  valid_ = true;
}

bool HttpUrl::IsHostIPLiteral() const { return valid_ && CommonUtil::ParseIPAddress(host_).IsValid(); }

std::string HttpUrl::GetHostPort() const {
  if (!valid_) return std::string();
  // With the port stored apart, a colon in the host can only come from an IPv6 literal.
  bool ipv6 = host_.find(':') != std::string::npos;
  return (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

std::string HttpUrl::ToLogText() const {
  if (!valid_) return FormatString("<invalid url:%zu bytes>", text_length_);
  // User information and the fragment are left out as well as the query text.
  std::string text = scheme_ + "://" + GetHostPort() + path_;
  if (query_length_ != 0) text += FormatString("?<query:%zu bytes>", query_length_);
  return text;
}

std::string HttpUrl::ToLogText(const std::string& url) { return HttpUrl(url).ToLogText(); }

std::map<std::string, std::string> HttpUrl::ParseQuery(const std::string& query) {
  std::map<std::string, std::string> pairs;
  size_t start = 0;
  // "a=1&&b&a=2" gives a="1" and b="": the empty part is skipped, and emplace keeps the first a.
  // At the last part end becomes the size, so start passes it and the loop stops.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      if (equals == std::string::npos) {
        pairs.emplace(pair, std::string());
      } else {
        pairs.emplace(pair.substr(0, equals), pair.substr(equals + 1));
      }
    }
    start = end + 1;
  }
  return pairs;
}

// "[::1]:8080" gives "::1" and "h:80" gives "h"; a value with an unclosed bracket comes back
// whole.
std::string HttpUrl::HostOfHostHeader(const std::string& value) {
  if (!value.empty() && value.front() == '[') {
    size_t close = value.find(']');
    return close == std::string::npos ? value : value.substr(1, close - 1);
  }
  size_t colon = value.find(':');
  return colon == std::string::npos ? value : value.substr(0, colon);
}

bool HttpUrl::ReplaceHost(std::string* url, const std::string& host, const std::string& ip) {
  if (host.empty()) return false;
  const size_t scheme_end = url->find("://");
  size_t from = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  // User information ends at the last "@" before the path.
  const size_t authority_end = url->find_first_of("/?#", from);
  const size_t at_sign = url->rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end);
  if (at_sign != std::string::npos && at_sign >= from) from = at_sign + 1;
  const size_t at = url->find(host, from);
  if (at == std::string::npos) return false;
  const bool bracketed =
      at > 0 && (*url)[at - 1] == '[' && at + host.size() < url->size() && (*url)[at + host.size()] == ']';
  // The range is widened over the old brackets, so replacing "[::1]" with an IPv4 address leaves
  // none behind.
  const size_t begin = bracketed ? at - 1 : at;
  const size_t length = host.size() + (bracketed ? 2 : 0);
  std::optional<net::IPAddress> address = net::IPAddress::FromIPLiteral(ip);
  url->replace(begin, length, address.has_value() && address->IsIPv6() ? "[" + ip + "]" : ip);
  return true;
}

std::string HttpUrl::EncodeSpaces(const std::string& url) {
  std::string encoded;
  encoded.reserve(url.size());
  for (char c : url) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded += c;
    }
  }
  return encoded;
}
