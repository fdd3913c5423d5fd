// GroupCommonLogicDelegate: how GroupCommonLogic reports the groups the
// login user created, dismissed, joined and left. Implemented by the group
// manager; called on the logic thread.
#ifndef NEROVA_CORE_GROUP_COMMON_GROUP_COMMON_LOGIC_DELEGATE_H_
#define NEROVA_CORE_GROUP_COMMON_GROUP_COMMON_LOGIC_DELEGATE_H_

#include <cstdint>
#include <string>

class GroupCommonLogicDelegate {
 public:
  virtual ~GroupCommonLogicDelegate() = default;
  // The keys are empty except for audio/video chat rooms.
  virtual void OnGroupCreated(const std::string& group_id, const std::string& long_polling_key,
                              const std::string& member_key) = 0;
  virtual void OnGroupDeleted(const std::string& group_id) = 0;
  virtual void OnGroupJoined(const std::string& group_id, const std::string& long_polling_key,
                             const std::string& member_key, uint32_t start_sequence) = 0;
  virtual void OnGroupQuit(const std::string& group_id) = 0;
};

#endif  // NEROVA_CORE_GROUP_COMMON_GROUP_COMMON_LOGIC_DELEGATE_H_
