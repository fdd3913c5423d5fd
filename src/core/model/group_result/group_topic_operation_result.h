// im::GroupTopicOperationResult: the result for one topic of a topic
// operation. A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_TOPIC_OPERATION_RESULT_H_
#define NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_TOPIC_OPERATION_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupTopicOperationResult {
 public:
  GroupTopicOperationResult();
  GroupTopicOperationResult(const GroupTopicOperationResult&);
  GroupTopicOperationResult(GroupTopicOperationResult&&) noexcept;
  GroupTopicOperationResult& operator=(const GroupTopicOperationResult&);
  GroupTopicOperationResult& operator=(GroupTopicOperationResult&&) noexcept;
  virtual ~GroupTopicOperationResult();

  // Community.
  std::string group_id;
  std::string topic_id;
  // 0 success.
  int32_t error_code = 0;
  std::string error_message;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_TOPIC_OPERATION_RESULT_H_
