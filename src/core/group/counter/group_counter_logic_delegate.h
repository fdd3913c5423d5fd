// GroupCounterLogicDelegate: what the counter logic asks of its owner, the
// group manager. Logic thread.
#ifndef NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_LOGIC_DELEGATE_H_
#define NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_LOGIC_DELEGATE_H_

#include <string>

class GroupCounterLogicDelegate {
 public:
  virtual ~GroupCounterLogicDelegate() = default;
  // The member key of a joined audio/video chat room into |*key|; false,
  // with |*key| left empty, for any other group.
  virtual bool GetRecentMemberKey(const std::string& group_id, std::string* key) = 0;
};

#endif  // NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_LOGIC_DELEGATE_H_
