// The text of a custom-info map as the group types print it: for each entry
// in key order the key, "=", the value and a space. Internal helper.
#ifndef NEROVA_CORE_MODEL_GROUP_CUSTOM_INFO_TEXT_H_
#define NEROVA_CORE_MODEL_GROUP_CUSTOM_INFO_TEXT_H_

#include <map>
#include <string>

namespace im {
namespace internal {

inline std::string CustomInfoToString(const std::map<std::string, std::string>& info) {
  std::string text;
  for (const auto& [key, value] : info) text += key + "=" + value + " ";
  return text;
}

}  // namespace internal
}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CUSTOM_INFO_TEXT_H_
