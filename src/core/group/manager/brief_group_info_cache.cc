/*
 * Keeps brief records by group ID, trims them by last use and guards their read positions against
 * being set back by older information. Records arrive alone through Store, or with their ignored
 * sequences through StoreGroupInfos and Refresh, which both pass through KeepNewerReadState before
 * the old entry is replaced. ReadState and SetReadState handle position and sequences together and
 * rely on the set's size matching the record's count.
 */
#include "core/group/manager/brief_group_info_cache.h"

#include <algorithm>
#include <tuple>
#include <utility>

// The ID comes from the argument; info.group_id is not read. Of the ignored sequences only their
// number goes into the record, so a caller that needs the set must keep it beside the record.
BriefGroupInfo BriefGroupInfoCache::FromGroupInfo(const std::string& group_id, const im::GroupInfo& info) {
  BriefGroupInfo brief;
  brief.group_id = group_id;
  brief.group_name = info.group_name;
  brief.group_type = info.group_type;
  brief.face_url = info.face_url;
  brief.name_card = info.self_member_info.name_card;
  brief.next_message_sequence = info.next_message_sequence;
  brief.message_read_sequence = info.self_member_info.message_read_sequence;
  brief.ignored_unread_sequence_count = info.self_member_info.ignored_unread_sequence.size();
  brief.message_revoke_timestamp = info.message_revoke_timestamp;
  brief.message_receive_option = static_cast<uint32_t>(info.self_member_info.message_receive_option);
  brief.is_support_topic = info.is_support_topic;
  return brief;
}

std::vector<std::string> BriefGroupInfoCache::Lookup(const std::vector<std::string>& group_ids, uint64_t now,
                                                     std::map<std::string, BriefGroupInfo>* found) {
  std::vector<std::string> missing;
  for (const std::string& group_id : group_ids) {
    auto entry = entries_.find(group_id);
    if (entry == entries_.end()) {
      // An uncached ID that is requested twice is also listed twice.
      missing.push_back(group_id);
      continue;
    }
    entry->second.last_use = now;
    (*found)[group_id] = entry->second.info;
  }
  return missing;
}

void BriefGroupInfoCache::Store(const std::map<std::string, BriefGroupInfo>& infos, uint64_t now) {
  // The ignored sequences of a record stored alone are known only when
  // there are none.
  for (const auto& [group_id, info] : infos) entries_[group_id] = Entry{now, info, {}};
  // Trimming goes down to half the limit, so the sort is not repeated at each new group: with a
  // limit of 200, the 201st entry removes the 101 oldest and leaves 100.
  if (entries_.size() <= limit_) return;
  // Oldest first; among equal times in group ID order.
  std::vector<std::pair<uint64_t, std::string>> order;
  order.reserve(entries_.size());
  for (const auto& [group_id, entry] : entries_) order.emplace_back(entry.last_use, group_id);
  std::sort(order.begin(), order.end());
  for (const auto& [last_use, group_id] : order) {
    if (entries_.size() <= limit_ / 2) break;
    entries_.erase(group_id);
  }
}

void BriefGroupInfoCache::StoreGroupInfos(const std::map<std::string, im::GroupInfo>& infos, uint64_t now) {
  for (const auto& [group_id, info] : infos) {
    Entry entry{now, FromGroupInfo(group_id, info), info.self_member_info.ignored_unread_sequence};
    // Must come before the assignment below, because it reads the old entry from the map;
    // afterwards the known read position would be gone.
    KeepNewerReadState(group_id, &entry);
    entries_[group_id] = std::move(entry);
  }
  Store({}, now);  // trims
}

void BriefGroupInfoCache::KeepNewerReadState(const std::string& group_id, Entry* replacement) const {
  // A read state the cache knows has followed every change of the position
  // since it was cached, in the order of the events; a record read before
  // one of them (a fetch that started earlier) must not take it back. A
  // position only moves forward, so the record wins only when it is ahead;
  // at the same position ignored sequences were only added, so both sets
  // count.
  uint64_t read_sequence = 0;
  std::set<uint64_t> ignored;
  if (!ReadState(group_id, &read_sequence, &ignored)) return;
  // With the cache at 10 and ignored {12}: a record at 11 stays as it is, one at 8 is set to 10
  // with {12}, and one at 10 with {14} ends with {12, 14} and a count of 2.
  if (replacement->info.message_read_sequence > read_sequence) return;
  if (replacement->info.message_read_sequence == read_sequence) {
    ignored.insert(replacement->ignored_unread_sequence.begin(), replacement->ignored_unread_sequence.end());
  }
  replacement->info.message_read_sequence = read_sequence;
  replacement->info.ignored_unread_sequence_count = ignored.size();
  replacement->ignored_unread_sequence = std::move(ignored);
}

bool BriefGroupInfoCache::ReadState(const std::string& group_id, uint64_t* read_sequence,
                                    std::set<uint64_t>* ignored) const {
  auto entry = entries_.find(group_id);
  if (entry == entries_.end()) return false;
  const Entry& cached = entry->second;
  // A record stored alone with a count of 3 has an empty set beside it, and 0 against 3 marks its
  // sequences as unknown. The output arguments are left untouched on false.
  if (cached.ignored_unread_sequence.size() != cached.info.ignored_unread_sequence_count) return false;
  *read_sequence = cached.info.message_read_sequence;
  *ignored = cached.ignored_unread_sequence;
  return true;
}

void BriefGroupInfoCache::SetReadState(const std::string& group_id, uint64_t read_sequence,
                                       std::set<uint64_t> ignored) {
  auto entry = entries_.find(group_id);
  if (entry == entries_.end()) return;
  entry->second.info.message_read_sequence = read_sequence;
  // Count and set have to change together, or ReadState would treat the sequences as unknown. The
  // size is taken before the set is moved away.
  entry->second.info.ignored_unread_sequence_count = ignored.size();
  entry->second.ignored_unread_sequence = std::move(ignored);
}

void BriefGroupInfoCache::Refresh(const im::GroupInfo& info) {
  auto found = entries_.find(info.group_id);
  if (found == entries_.end()) return;
  // Works on a copy so that KeepNewerReadState can still compare with the unchanged entry in the
  // map. The last use, group type, name card and topic support carry over, so a refresh does not
  // count as a use.
  Entry entry = found->second;
  BriefGroupInfo& brief = entry.info;
  brief.group_name = info.group_name;
  brief.face_url = info.face_url;
  brief.next_message_sequence = info.next_message_sequence;
  brief.message_read_sequence = info.self_member_info.message_read_sequence;
  brief.ignored_unread_sequence_count = info.self_member_info.ignored_unread_sequence.size();
  brief.message_revoke_timestamp = info.message_revoke_timestamp;
  brief.message_receive_option = static_cast<uint32_t>(info.self_member_info.message_receive_option);
  entry.ignored_unread_sequence = info.self_member_info.ignored_unread_sequence;
  KeepNewerReadState(info.group_id, &entry);
  found->second = std::move(entry);
}
