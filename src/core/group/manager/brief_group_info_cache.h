// BriefGroupInfoCache: the group manager's bounded cache of brief group
// information, which answers the message and conversation code's group
// questions without a table or server round trip. Each hit refreshes the
// entry's last use; when a store overflows the limit, the least recently
// used entries go until half the limit remains.
//
// Owned by the group manager; logic thread only.
#ifndef NEROVA_CORE_GROUP_MANAGER_BRIEF_GROUP_INFO_CACHE_H_
#define NEROVA_CORE_GROUP_MANAGER_BRIEF_GROUP_INFO_CACHE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/record/brief_group_info.h"
#include "core/model/group/group_info.h"

class BriefGroupInfoCache {
 public:
  static constexpr uint32_t kDefaultLimit = 200;

  // The brief record of a group's information.
  static BriefGroupInfo FromGroupInfo(const std::string& group_id, const im::GroupInfo& info);

  // Copies the cached entries of |group_ids| into |found| (stamping them
  // with |now|) and returns the IDs that are not cached, in request order.
  std::vector<std::string> Lookup(const std::vector<std::string>& group_ids, uint64_t now,
                                  std::map<std::string, BriefGroupInfo>* found);
  // Stores |infos| used at |now| (replacing entries) and trims.
  void Store(const std::map<std::string, BriefGroupInfo>& infos, uint64_t now);
  // Overwrites what a joined-list refresh carries of the groups cached.
  void Refresh(const im::GroupInfo& info);
  void Erase(const std::string& group_id) { entries_.erase(group_id); }
  void Clear() { entries_.clear(); }
  // 0 gives the default.
  void SetLimit(uint32_t limit) { limit_ = limit == 0 ? kDefaultLimit : limit; }
  uint32_t limit() const { return limit_; }
  size_t size() const { return entries_.size(); }
  bool Contains(const std::string& group_id) const { return entries_.count(group_id) != 0; }

 private:
  struct Entry {
    uint64_t last_use = 0;
    BriefGroupInfo info;
  };

  uint32_t limit_ = kDefaultLimit;
  std::map<std::string, Entry> entries_;
};

#endif  // NEROVA_CORE_GROUP_MANAGER_BRIEF_GROUP_INFO_CACHE_H_
