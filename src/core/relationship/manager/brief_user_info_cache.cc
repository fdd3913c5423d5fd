/*
 * Keeps brief profiles and known-missing user IDs in two maps and shrinks either one when an
 * addition takes it past the limit. Reads refresh an entry's access time, which decides what is
 * dropped first, while expiry goes by the profile's own update time.
 */
#include "core/relationship/manager/brief_user_info_cache.h"

#include <algorithm>
#include <utility>

BriefUserInfoCache::BriefUserInfoCache() = default;
BriefUserInfoCache::~BriefUserInfoCache() = default;

void BriefUserInfoCache::Clear() {
  entries_.clear();
  missing_.clear();
}

void BriefUserInfoCache::EraseExpired(uint64_t now, uint64_t expiry_ms) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Strictly before: updated at 1000 with an expiry of 500, an entry stays at 1500 and goes at
    // 1501. Use() does not prolong this.
    if (it->second.info.last_update_time + expiry_ms < now) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

const BriefUserInfo* BriefUserInfoCache::Use(const std::string& user_id, uint64_t now) {
  auto it = entries_.find(user_id);
  if (it == entries_.end()) return nullptr;
  it->second.access_time = now;
  // Points into the map, so copy it before a call that may drop entries.
  return &it->second.info;
}

void BriefUserInfoCache::Store(const BriefUserInfoMap& infos, uint64_t now) {
  for (const auto& [user_id, info] : infos) entries_[user_id] = Entry{now, info};
  Trim(&entries_, [](const Entry& entry) { return entry.access_time; });
}

void BriefUserInfoCache::UpdateFromFriends(const std::vector<im::FriendInfo>& infos) {
  for (const im::FriendInfo& info : infos) {
    auto it = entries_.find(info.user_id);
    if (it != entries_.end()) it->second.info.AssignFromFriendInfo(info);
  }
}

void BriefUserInfoCache::ApplyItems(const std::string& user_id, const std::vector<im::UserInfoItem>& items) {
  auto it = entries_.find(user_id);
  if (it == entries_.end()) return;
  BriefUserInfo& info = it->second.info;
  for (const im::UserInfoItem& item : items) {
    if (item.tag == "Tag_Profile_IM_Nick") {
      info.nick_name = item.string_value;
    } else if (item.tag == "Tag_Profile_IM_Image") {
      info.face_url = item.string_value;
    } else if (item.tag == "Tag_SNS_IM_Remark") {
      info.friend_remark = item.string_value;
    }
  }
}

void BriefUserInfoCache::AddMissing(const std::set<std::string>& user_ids, uint64_t now) {
  // A repeated miss keeps its first time, so it does not delay the ID's removal.
  for (const std::string& user_id : user_ids) missing_.emplace(user_id, now);
  Trim(&missing_, [](uint64_t time) { return time; });
}

template <typename Map, typename TimeOf>
void BriefUserInfoCache::Trim(Map* map, TimeOf time_of) {
  if (map->size() <= limit_) return;
  std::vector<std::pair<uint64_t, std::string>> order;
  order.reserve(map->size());
  for (const auto& [user_id, value] : *map) order.emplace_back(time_of(value), user_id);
  std::sort(order.begin(), order.end());
  // At a limit of 200, the 201st entry leaves 100 kept and 101 dropped, so the sort is not
  // repeated for each addition.
  const size_t keep = limit_ / 2;
  for (const auto& [time, user_id] : order) {
    if (map->size() <= keep) break;
    map->erase(user_id);
  }
}
