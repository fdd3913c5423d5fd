// im::GroupCounterChangeInfo: a change of group counters. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_COUNTER_CHANGE_INFO_H_
#define NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_COUNTER_CHANGE_INFO_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupCounterChangeInfo {
 public:
  GroupCounterChangeInfo();
  GroupCounterChangeInfo(const GroupCounterChangeInfo&);
  GroupCounterChangeInfo(GroupCounterChangeInfo&&) noexcept;
  GroupCounterChangeInfo& operator=(const GroupCounterChangeInfo&);
  GroupCounterChangeInfo& operator=(GroupCounterChangeInfo&&) noexcept;
  virtual ~GroupCounterChangeInfo();

  // "%s(%llu):%s": the operation's text, the sequence and the counters as
  // "<key:value,...>"; after the tenth entry "..." ends the list.
  std::string ToString() const;

  // 1 update, 2 delete, 3 create.
  int32_t change_operation = 0;
  // Counter values by key.
  std::map<std::string, int64_t> counters;
  uint64_t sequence = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_COUNTER_CHANGE_INFO_H_
