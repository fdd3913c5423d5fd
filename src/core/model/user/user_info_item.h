// im::UserInfoItem: one profile or friend field as a tagged value ("Tag_..."
// name plus a number, a text or a list of texts). Built from server answers
// and notifications and from the app's profile-change requests. A plain
// value type.
#ifndef NEROVA_CORE_MODEL_USER_USER_INFO_ITEM_H_
#define NEROVA_CORE_MODEL_USER_USER_INFO_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API UserInfoItem {
 public:
  enum ValueType : uint32_t {
    kValueTypeNumber = 1,
    kValueTypeString = 2,
    kValueTypeStringList = 3,
  };

  UserInfoItem();
  UserInfoItem(const UserInfoItem&);
  UserInfoItem(UserInfoItem&&) noexcept;
  UserInfoItem& operator=(const UserInfoItem&);
  UserInfoItem& operator=(UserInfoItem&&) noexcept;
  virtual ~UserInfoItem();

  // "%s:%s": the tag and the value text (the number, the text, or each list
  // entry followed by a space; empty for another value type).
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // Tag name, for example "Tag_Profile_IM_Nick".
  std::string tag;
  // 1 number, 2 text, 3 list of texts.
  uint32_t value_type = 0;
  uint64_t number_value = 0;
  std::string string_value;
  std::vector<std::string> string_list_value;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_USER_USER_INFO_ITEM_H_
