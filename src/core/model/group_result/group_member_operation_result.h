// im::GroupMemberOperationResult: the result for one member of a member
// operation (invite, kick and the like). A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_MEMBER_OPERATION_RESULT_H_
#define NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_MEMBER_OPERATION_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupMemberOperationResult {
 public:
  GroupMemberOperationResult();
  GroupMemberOperationResult(const GroupMemberOperationResult&);
  GroupMemberOperationResult(GroupMemberOperationResult&&) noexcept;
  GroupMemberOperationResult& operator=(const GroupMemberOperationResult&);
  GroupMemberOperationResult& operator=(GroupMemberOperationResult&&) noexcept;
  virtual ~GroupMemberOperationResult();

  std::string user_id;
  uint64_t tiny_id = 0;
  // Outcome code set by the group module.
  uint32_t result = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_MEMBER_OPERATION_RESULT_H_
