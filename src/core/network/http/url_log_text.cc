#include "core/network/http/url_log_text.h"

#include "core/foundation/log/format_string.h"

std::string UrlLogText(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return FormatString("<invalid url:%zu bytes>", url.size());
  const std::size_t authority_begin = scheme_end + 3;
  std::size_t authority_end = url.find_first_of("/?#", authority_begin);
  if (authority_end == std::string::npos) authority_end = url.size();
  std::string authority = url.substr(authority_begin, authority_end - authority_begin);
  // A user and password before the host never reach the log.
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);

  std::size_t path_end = url.find_first_of("?#", authority_end);
  if (path_end == std::string::npos) path_end = url.size();
  std::string path = url.substr(authority_end, path_end - authority_end);
  // Appended, not assigned from "/": GCC 12 sees an overlapping copy in the
  // assignment of a one-character literal (-Wrestrict).
  if (path.empty()) path.push_back('/');

  std::string text = url.substr(0, authority_begin) + authority + path;
  if (path_end < url.size() && url[path_end] == '?') {
    std::size_t query_end = url.find('#', path_end);
    if (query_end == std::string::npos) query_end = url.size();
    const std::size_t query_length = query_end - path_end - 1;
    if (query_length != 0) text += FormatString("?<query:%zu bytes>", query_length);
  }
  return text;
}
