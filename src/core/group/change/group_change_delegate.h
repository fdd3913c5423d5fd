// GroupChangeDelegate: what applying group and self information changes
// needs of the parts of the group module that keep topics and attributes:
// a topic's information, the topic cache, the topic report to the app, and
// the attribute logic. Implemented by the group manager; logic thread.
#ifndef NEROVA_CORE_GROUP_CHANGE_GROUP_CHANGE_DELEGATE_H_
#define NEROVA_CORE_GROUP_CHANGE_GROUP_CHANGE_DELEGATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/model/group/group_attribute_item.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_info_get_result.h"

class GroupChangeDelegate {
 public:
  using TopicsCallback = ModuleCallback<const std::vector<im::GroupInfoGetResult>&>;

  virtual ~GroupChangeDelegate() = default;
  // Answers exactly once.
  virtual void GetTopicInfoList(const std::string& community_id, const std::vector<std::string>& topic_ids,
                                TopicsCallback callback) = 0;
  virtual void UpdateCachedTopicInfo(const im::GroupInfoModifyParam& param) = 0;
  virtual void UpdateCachedTopicSelfInfo(const im::GroupMemberInfoModifyParam& param) = 0;
  // Reports the topics' new state to the app (with their conversations).
  virtual void ReportTopicsChanged(const std::vector<im::GroupInfoGetResult>& results) = 0;
  virtual void OnGroupAttributeChangeNotify(const std::string& group_id, uint32_t change_type, uint64_t sequence,
                                            bool force_fetch,
                                            const std::map<std::string, im::GroupAttributeItem>& attributes) = 0;
};

#endif  // NEROVA_CORE_GROUP_CHANGE_GROUP_CHANGE_DELEGATE_H_
