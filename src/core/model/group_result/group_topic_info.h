// im::GroupTopicInfo: one topic of a community with its conversation. The
// conversation is shared, not cloned, by a copy. A value type; use one copy
// per thread.
#ifndef NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_TOPIC_INFO_H_
#define NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_TOPIC_INFO_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/conversation/conversation.h"
#include "core/model/group/group_info.h"

namespace im {

class NEROVA_CORE_API GroupTopicInfo {
 public:
  GroupTopicInfo();
  GroupTopicInfo(const GroupTopicInfo&);
  GroupTopicInfo(GroupTopicInfo&&) noexcept;
  GroupTopicInfo& operator=(const GroupTopicInfo&);
  GroupTopicInfo& operator=(GroupTopicInfo&&) noexcept;
  virtual ~GroupTopicInfo();

  // 0 success.
  int32_t error_code = 0;
  std::string error_message;
  // The topic, described as a group.
  GroupInfo topic_info;
  // The topic's conversation; may be null.
  std::shared_ptr<Conversation> conversation;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_TOPIC_INFO_H_
