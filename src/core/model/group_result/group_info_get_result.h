// im::GroupInfoGetResult: the result for one group of a group-information
// request. A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_INFO_GET_RESULT_H_
#define NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_INFO_GET_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_info.h"

namespace im {

class NEROVA_CORE_API GroupInfoGetResult {
 public:
  GroupInfoGetResult();
  GroupInfoGetResult(const GroupInfoGetResult&);
  GroupInfoGetResult(GroupInfoGetResult&&) noexcept;
  GroupInfoGetResult& operator=(const GroupInfoGetResult&);
  GroupInfoGetResult& operator=(GroupInfoGetResult&&) noexcept;
  virtual ~GroupInfoGetResult();

  std::string group_id;
  // 0 success.
  int32_t result_code = 0;
  std::string result_message;
  GroupInfo group_info;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_INFO_GET_RESULT_H_
