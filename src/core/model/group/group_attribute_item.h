// im::GroupAttributeItem: one group attribute (key, value and the server's
// number for it). A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_GROUP_ATTRIBUTE_ITEM_H_
#define NEROVA_CORE_MODEL_GROUP_GROUP_ATTRIBUTE_ITEM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupAttributeItem {
 public:
  GroupAttributeItem();
  GroupAttributeItem(const GroupAttributeItem&);
  GroupAttributeItem(GroupAttributeItem&&) noexcept;
  GroupAttributeItem& operator=(const GroupAttributeItem&);
  GroupAttributeItem& operator=(GroupAttributeItem&&) noexcept;
  virtual ~GroupAttributeItem();

  // The key, "|", the number in decimal, "|", the value.
  std::string ToString() const;

  std::string key;
  std::string value;
  int64_t sequence = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_GROUP_ATTRIBUTE_ITEM_H_
