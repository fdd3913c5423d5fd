// BriefUserInfoCache: the relationship module's bounded memory of brief
// profiles (nickname, face URL, remark) for the other modules' questions,
// and of the user IDs the local store was asked for and did not hold.
//
// Both maps hold at most limit() entries after each addition: past it, the
// entries used longest ago (ties: smaller user ID first) are dropped until
// half the limit remains. Times are server milliseconds passed in by the
// caller. Logic thread; owned by RelationshipManager.
#ifndef NEROVA_CORE_RELATIONSHIP_MANAGER_BRIEF_USER_INFO_CACHE_H_
#define NEROVA_CORE_RELATIONSHIP_MANAGER_BRIEF_USER_INFO_CACHE_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/record/brief_user_info.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info_item.h"

class BriefUserInfoCache {
 public:
  static constexpr uint32_t kDefaultLimit = 200;

  BriefUserInfoCache();
  ~BriefUserInfoCache();

  uint32_t limit() const { return limit_; }
  // 0 gives the default. A lower limit takes effect at the next addition.
  void set_limit(uint32_t limit) { limit_ = limit != 0 ? limit : kDefaultLimit; }

  void Clear();
  // Drops the entries whose last update time plus |expiry_ms| is before
  // |now|.
  void EraseExpired(uint64_t now, uint64_t expiry_ms);
  // The entry's profile, its access time set to |now|; null when absent.
  const BriefUserInfo* Use(const std::string& user_id, uint64_t now);
  bool Contains(const std::string& user_id) const { return entries_.count(user_id) != 0; }
  // Stores each profile with access time |now|, replacing what is there.
  void Store(const BriefUserInfoMap& infos, uint64_t now);
  // Refills cached entries from friend records (remark included); the
  // access time stays; users without an entry are skipped.
  void UpdateFromFriends(const std::vector<im::FriendInfo>& infos);
  // Copies nickname, face URL and remark items into a cached entry.
  void ApplyItems(const std::string& user_id, const std::vector<im::UserInfoItem>& items);

  bool IsMissing(const std::string& user_id) const { return missing_.count(user_id) != 0; }
  // Remembers IDs the store does not hold (an ID there keeps its time).
  void AddMissing(const std::set<std::string>& user_ids, uint64_t now);
  void EraseMissing(const std::string& user_id) { missing_.erase(user_id); }

  size_t size() const { return entries_.size(); }
  size_t missing_size() const { return missing_.size(); }

 private:
  struct Entry {
    uint64_t access_time = 0;
    BriefUserInfo info;
  };

  template <typename Map, typename TimeOf>
  void Trim(Map* map, TimeOf time_of);

  uint32_t limit_ = kDefaultLimit;
  std::map<std::string, Entry> entries_;
  std::map<std::string, uint64_t> missing_;
};

#endif  // NEROVA_CORE_RELATIONSHIP_MANAGER_BRIEF_USER_INFO_CACHE_H_
