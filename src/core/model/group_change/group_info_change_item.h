// im::GroupInfoChangeItem: one change of group information carried by a
// group event (name, introduction, notice, face, owner, custom field,
// attributes, mute-all, options). A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_INFO_CHANGE_ITEM_H_
#define NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_INFO_CHANGE_ITEM_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_attribute_item.h"

namespace im {

class NEROVA_CORE_API GroupInfoChangeItem {
 public:
  GroupInfoChangeItem();
  GroupInfoChangeItem(const GroupInfoChangeItem&);
  GroupInfoChangeItem(GroupInfoChangeItem&&) noexcept;
  GroupInfoChangeItem& operator=(const GroupInfoChangeItem&);
  GroupInfoChangeItem& operator=(GroupInfoChangeItem&&) noexcept;
  virtual ~GroupInfoChangeItem();

  // "%s:%s" with the change type's text and a value text for types 1 to 8,
  // 11 and 12; "none" for any other type.
  std::string ToString() const;

  // 1 name, 2 introduction, 3 notification, 4 face url, 5 owner, 6 custom,
  // 7 attribute, 8 shut up all, 9 none, 10 receive option, 11 apply option,
  // 12 invite option.
  int32_t change_type = 0;
  // New text (types 1 to 4; the custom value for 6).
  std::string value;
  // Custom-info key (type 6).
  std::string key;
  uint64_t owner_tiny_id = 0;
  std::string owner_user_id;
  // Type 8: 1 on; types 11 and 12: the option.
  uint32_t int_value = 0;
  // 1 reset, 2 update, 3 clear, 4 delete (type 7).
  int32_t attribute_change_type = 0;
  uint64_t attribute_sequence = 0;
  bool force_fetch_all_attributes = true;
  std::map<std::string, GroupAttributeItem> attributes;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_INFO_CHANGE_ITEM_H_
