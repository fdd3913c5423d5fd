// The text of a download-URL list in the element log forms: every URL
// followed by a line feed; empty for no URL. Internal helper.
#ifndef NEROVA_CORE_MODEL_MEDIA_ELEMENT_URL_LIST_TEXT_H_
#define NEROVA_CORE_MODEL_MEDIA_ELEMENT_URL_LIST_TEXT_H_

#include <string>
#include <vector>

namespace im {
namespace internal {

inline std::string UrlListText(const std::vector<std::string>& urls) {
  std::string text;
  for (const std::string& url : urls) text += url + "\n";
  return text;
}

}  // namespace internal
}  // namespace im

#endif  // NEROVA_CORE_MODEL_MEDIA_ELEMENT_URL_LIST_TEXT_H_
