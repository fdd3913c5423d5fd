// GroupMemberLogic: the member operations of every group that is not an
// audio/video chat room: pages of the member list from the server (stored
// as they come), chosen members' information with the groupmemberinfo table
// as a cache refreshed by age, changes of one member (name card, role, mute
// time, receive option, custom fields), the local search of stored members,
// and the online member count with a short cache. It keeps the nick names,
// faces and friend remarks of stored members in step with profile changes
// (event 10014) when the server configuration asks for it.
//
// Owned by the group manager, which sets the delegate, the storage (shared
// with it; held weakly here) and the profile provider; logic thread only.
// Every operation answers through its once-callback, except storage reads
// that the storage drops at login or logout.
#ifndef NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LOGIC_H_
#define NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LOGIC_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_member_codec.h"
#include "core/group/member/group_member_info_fetcher.h"
#include "core/group/member/group_member_list_fetcher.h"
#include "core/group/member/group_member_logic_delegate.h"
#include "core/group/member/group_member_storage.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_search/group_member_search_param.h"
#include "core/model/user/user_info_item.h"
#include "platform/base/weak_ptr.h"

class BriefUserInfoProvider;

class GroupMemberLogic {
 public:
  using ListCallback = GroupMemberListFetcher::ListCallback;
  using MembersCallback = ModuleCallback<const std::vector<im::GroupMemberInfo>&>;
  using SearchResult = GroupMemberStorage::SearchResult;
  using SearchCallback = ModuleCallback<const SearchResult&>;
  using UserProfileChanges = std::map<std::string, std::vector<im::UserInfoItem>>;

  static constexpr int32_t kProfileChangedEvent = 10014;
  static constexpr int32_t kReceiveOptionEvent = 10018;
  static constexpr uint32_t kDefaultOnlineCountCacheSeconds = 60;
  static constexpr size_t kMaxSearchKeywords = 5;
  // The online count cache keeps at most this many groups: a full cache
  // first drops its expired counts, then its oldest.
  static constexpr size_t kMaxOnlineCountCacheItems = 1000;

  // |online_cache_limit|: the most groups the online count cache keeps.
  explicit GroupMemberLogic(size_t online_cache_limit = kMaxOnlineCountCacheItems);
  GroupMemberLogic(const GroupMemberLogic&) = delete;
  GroupMemberLogic& operator=(const GroupMemberLogic&) = delete;
  ~GroupMemberLogic();

  // Not owned; null clears.
  void SetDelegate(GroupMemberLogicDelegate* delegate) { delegate_ = delegate; }
  void SetGroupMemberStorage(const std::shared_ptr<GroupMemberStorage>& storage) { storage_ = storage; }
  // Handed to both fetchers; not owned.
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider);
  // Both empty the online count cache; the login starts and the logout
  // stops listening to profile changes. The logout answers 7009 to the
  // calls still reading the table, whose reads the storage then drops.
  void OnLogin();
  void OnLogout();

  // One page; the caller asks for the next with the answered sequence.
  void GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence, ListCallback callback);
  // |from_server| skips the table. Otherwise fresh rows are answered from
  // the table and only missing or stale members are fetched (none while the
  // long connection is down).
  void GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids, bool from_server,
                           MembersCallback callback);
  void SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, ModuleCallback<> callback);
  void SearchGroupMembers(const im::GroupMemberSearchParam& param, SearchCallback callback);
  void GetOnlineMemberCount(const std::string& group_id, ModuleCallback<uint32_t> callback);

  // The handler of event 10014.
  void OnUpdateUserInfoList(const UserProfileChanges& changes);

  // For tests.
  GroupMemberInfoFetcher& info_fetcher() { return info_fetcher_; }
  size_t online_count_cache_size() const { return online_count_cache_.size(); }
  GroupMemberListFetcher& list_fetcher() { return list_fetcher_; }

 private:
  struct OnlineMemberCountCacheItem {
    uint32_t count = 0;
    // Server time in seconds when the count was stored.
    uint64_t update_time = 0;
  };

  std::shared_ptr<GroupMemberStorage> LockStorage(const char* function) const;
  void HandleGroupMemberListResponse(uint64_t session, ListCallback callback, int32_t code,
                                     const std::string& message, uint64_t next_sequence,
                                     const std::vector<im::GroupMemberInfo>& members);
  void GetGroupMembersInfoFromStorage(const std::string& group_id, const std::vector<std::string>& user_ids,
                                      MembersCallback callback);
  void HandleGroupMembersInfoFromStorage(std::string group_id, std::vector<std::string> user_ids, uint64_t read_id,
                                         int32_t code, const std::string& message,
                                         const std::vector<im::GroupMemberInfo>& rows);
  void GetGroupMembersInfoFromServer(const std::string& group_id, const std::vector<std::string>& user_ids,
                                     std::vector<im::GroupMemberInfo> kept, MembersCallback callback);
  void HandleGroupMembersInfoFromServer(uint64_t session, std::vector<im::GroupMemberInfo> kept,
                                        MembersCallback callback, int32_t code, const std::string& message,
                                        const std::vector<im::GroupMemberInfo>& fetched);
  void HandleUserIDConvertResponse(uint64_t session, im::GroupMemberInfoModifyParam param, ModuleCallback<> callback,
                                   const std::map<std::string, uint64_t>& tiny_ids);
  void HandleSetGroupMemberInfoResponse(uint64_t session, im::GroupMemberInfoModifyParam param,
                                        ModuleCallback<> callback, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body);
  // (group ID, user ID).
  using MemberKey = std::pair<std::string, std::string>;
  // Custom-field changes of one member are merged into its stored row one
  // at a time, each reading the row behind the previous one's write: two
  // quick changes would otherwise both read the old row, and the second
  // write would drop the keys of the first.
  void QueueCustomInfoMerge(im::GroupMemberInfoModifyParam param);
  void StartCustomInfoMerge(const MemberKey& key);
  void MergeCustomInfoAndStore(MemberKey key, int32_t code, const std::string& message,
                               const std::vector<im::GroupMemberInfo>& stored);
  void UpdateGroupMemberInfoToStorage(const im::GroupMemberInfoModifyParam& param);
  void HandleSearchGroupMembers(uint64_t search_id, int32_t code, const std::string& message,
                                const SearchResult& result);
  void StoreOnlineMemberCount(const std::string& group_id, uint32_t count);
  void HandleOnlineMemberCountResponse(std::string group_id, ModuleCallback<uint32_t> callback, int32_t code,
                                       const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  GroupMemberLogicDelegate* delegate_ = nullptr;
  GroupMemberListFetcher list_fetcher_;
  GroupMemberInfoFetcher info_fetcher_;
  std::weak_ptr<GroupMemberStorage> storage_;
  const size_t online_cache_limit_;
  std::map<std::string, OnlineMemberCountCacheItem> online_count_cache_;
  uint64_t online_count_cache_seconds_ = kDefaultOnlineCountCacheSeconds;
  GroupMemberCodec codec_;
  bool listening_ = false;
  // Calls waiting on a table read, by read ID, until it answers or logout.
  uint64_t read_counter_ = 0;
  std::map<uint64_t, MembersCallback> reads_;
  // Searches waiting on the table, by search ID, until they answer or logout.
  uint64_t search_counter_ = 0;
  std::map<uint64_t, SearchCallback> searches_;
  std::map<MemberKey, std::deque<im::GroupMemberInfoModifyParam>> custom_merges_;
  // Counted at each logout. Members fetched from the server for an earlier
  // login are the leaving user's: they are not written into the next
  // user's table, and their caller hears 7009. A member change answered
  // after the logout is answered to its caller only.
  uint64_t session_ = 0;
  base::WeakPtrFactory<GroupMemberLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LOGIC_H_
