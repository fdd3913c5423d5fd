// im::GroupMemberSearchParam: a local search over group members. A plain
// value type.
#ifndef NEROVA_CORE_MODEL_GROUP_SEARCH_GROUP_MEMBER_SEARCH_PARAM_H_
#define NEROVA_CORE_MODEL_GROUP_SEARCH_GROUP_MEMBER_SEARCH_PARAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupMemberSearchParam {
 public:
  GroupMemberSearchParam();
  GroupMemberSearchParam(const GroupMemberSearchParam&);
  GroupMemberSearchParam(GroupMemberSearchParam&&) noexcept;
  GroupMemberSearchParam& operator=(const GroupMemberSearchParam&);
  GroupMemberSearchParam& operator=(GroupMemberSearchParam&&) noexcept;
  virtual ~GroupMemberSearchParam();

  std::vector<std::string> group_id_list;
  std::vector<std::string> keyword_list;
  // Fields to search: 1 user ID, 2 nick name, 4 remark, 8 name card.
  std::vector<uint32_t> search_field_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_SEARCH_GROUP_MEMBER_SEARCH_PARAM_H_
