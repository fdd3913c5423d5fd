// The URL texts of the element log forms. A download URL carries its
// signature in the query, so the logs show the URL up to the query and the
// query only by its length. Internal helpers.
#ifndef NEROVA_CORE_MODEL_MEDIA_ELEMENT_URL_LIST_TEXT_H_
#define NEROVA_CORE_MODEL_MEDIA_ELEMENT_URL_LIST_TEXT_H_

#include <string>
#include <vector>

namespace im {
namespace internal {

// |url| up to its query, then "?<query:N bytes>" when it has one (the
// fragment counts with the query).
inline std::string UrlLogText(const std::string& url) {
  const size_t query = url.find('?');
  if (query == std::string::npos) return url;
  return url.substr(0, query) + "?<query:" + std::to_string(url.size() - query - 1) + " bytes>";
}

// Every URL's log text followed by a line feed; empty for no URL.
inline std::string UrlListText(const std::vector<std::string>& urls) {
  std::string text;
  for (const std::string& url : urls) text += UrlLogText(url) + "\n";
  return text;
}

}  // namespace internal
}  // namespace im

#endif  // NEROVA_CORE_MODEL_MEDIA_ELEMENT_URL_LIST_TEXT_H_
