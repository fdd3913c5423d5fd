/*
 * Owns the relationship logics and their shared store, wires them together and passes each public
 * operation to the one responsible. Its own work is the brief profiles: a question is answered
 * from the login user's data and the cache first, and what is left goes to the profile logic or to
 * the local store, whose answer is merged in and cached. The logics reach one another through this
 * object, which acts as their delegate. OnLogin must run before the cache limit is configured and
 * change events arrive; OnLogout undoes the registration and empties the per-user state.
 */
#include "core/relationship/manager/relationship_manager.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/time/time_util.h"
#include "core/relationship/application/friend_application_logic.h"
#include "core/relationship/blacklist/friend_blacklist_logic.h"
#include "core/relationship/friend/friend_info_logic.h"
#include "core/relationship/friendship/friend_ship_logic.h"
#include "core/relationship/group/friend_group_logic.h"
#include "core/relationship/notify/friend_notify_handler.h"
#include "core/relationship/option/receive_message_option.h"
#include "core/relationship/profile/user_info_logic.h"
#include "core/relationship/status/user_status_logic.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// The two overloads let the query code turn either kind of record into the cached form. The one
// for friend records also brings the friend's remark.
BriefUserInfo BriefOf(const im::UserInfo& info) {
  BriefUserInfo brief;
  brief.AssignFromUserInfo(info);
  return brief;
}

BriefUserInfo BriefOf(const im::FriendInfo& info) {
  BriefUserInfo brief;
  brief.AssignFromFriendInfo(info);
  return brief;
}

}  // namespace

RelationshipManager::RelationshipManager(Database* database)
    : friend_info_logic_(std::make_unique<FriendInfoLogic>()),
      friend_ship_logic_(std::make_unique<FriendShipLogic>()),
      friend_group_logic_(std::make_unique<FriendGroupLogic>()),
      friend_blacklist_logic_(std::make_unique<FriendBlacklistLogic>()),
      friend_application_logic_(std::make_unique<FriendApplicationLogic>()),
      user_info_logic_(std::make_unique<UserInfoLogic>()),
      friend_notify_handler_(std::make_unique<FriendNotifyHandler>()),
      user_status_logic_(std::make_unique<UserStatusLogic>()),
      receive_message_option_(std::make_unique<ReceiveMessageOption>()),
      friend_info_storage_(std::make_shared<FriendInfoStorage>(database)) {
  // The wiring is done in the body because all members exist by then. The logics get this object
  // as a plain pointer, so the destructor has to take it back before they go.
  friend_info_logic_->SetUserInfoDelegate(this);
  friend_info_logic_->SetFriendInfoStorage(friend_info_storage_);
  friend_group_logic_->SetFriendInfoStorage(friend_info_storage_);
  friend_blacklist_logic_->SetDelegate(this);
  friend_application_logic_->SetDelegate(this);
  user_info_logic_->SetFriendInfoStorage(friend_info_storage_);
  friend_notify_handler_->SetFriendNotifyDelegate(this);
  // One object is passed twice since it serves as two delegates, for user profiles and for friend
  // information.
  friend_notify_handler_->SetDelegates(this, this);
  friend_notify_handler_->SetFriendInfoStorage(friend_info_storage_);
}

// Takes apart in a fixed order: first the back pointers to this object, then the event
// registrations, then the store and the logics. Clearing the pointers first keeps a logic from
// calling into a half-destroyed manager while it is being torn down.
RelationshipManager::~RelationshipManager() {
  friend_info_logic_->SetUserInfoDelegate(nullptr);
  friend_blacklist_logic_->SetDelegate(nullptr);
  friend_application_logic_->SetDelegate(nullptr);
  friend_notify_handler_->SetFriendNotifyDelegate(nullptr);
  friend_notify_handler_->SetDelegates(nullptr, nullptr);
  // False after a logout or when no login took place; then there is no registration to remove.
  if (listening_) {
    NotifyCenter::GetInstance()->Unregister(kProfileChangedEvent, this);
    NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
  }
  cache_.Clear();
  // The manager's reference goes before the logics do. The group logic holds the store only
  // weakly, so with no other owner left its edits find no store and are skipped.
  friend_info_storage_.reset();
  receive_message_option_.reset();
  user_status_logic_.reset();
  friend_notify_handler_.reset();
  user_info_logic_.reset();
  friend_application_logic_.reset();
  friend_blacklist_logic_.reset();
  friend_group_logic_.reset();
  friend_ship_logic_.reset();
  friend_info_logic_.reset();
}

// Three logics get a copy and the last one the moved value; a move any earlier would hand an empty
// observer to those after it.
void RelationshipManager::SetObserver(std::weak_ptr<im::IMRelationshipObserver> observer) {
  friend_notify_handler_->SetObserver(observer);
  user_status_logic_->SetObserver(observer);
  receive_message_option_->SetObserver(observer);
  friend_info_logic_->SetObserver(std::move(observer));
}

void RelationshipManager::OnLogin() {
  friend_info_logic_->OnLogin();
  friend_ship_logic_->OnLogin();
  friend_group_logic_->OnLogin();
  friend_blacklist_logic_->OnLogin();
  friend_application_logic_->OnLogin();
  user_info_logic_->OnLogin();
  friend_notify_handler_->OnLogin();
  user_status_logic_->OnLogin();
  receive_message_option_->OnLogin();
  friend_info_storage_->OnLogin();
  // Cached profiles and remarks belong to the previous login, so they must not answer for the new
  // one.
  cache_.Clear();
  // A user left in this set is taken to have a read under way and is not read again by
  // GetCachedUsersBriefInfo, so leftovers of an earlier login have to go.
  stored_profile_reads_.clear();
  // Read once directly, since the event registered below reports only later updates of the
  // configuration.
  LoadConfig();
  // Guards against a second login without a logout between, which would otherwise register both
  // events again.
  if (!listening_) {
    listening_ = true;
    NotifyCenter* center = NotifyCenter::GetInstance();
    // |this| is the key by which the registration is removed later, while the weak pointer is what
    // the event is delivered to.
    center->Register(kProfileChangedEvent, this,
                     base::BindRepeating(&RelationshipManager::OnUserProfileChanged, weak_factory_.GetWeakPtr()));
    center->Register(kServerConfigUpdatedEvent, this,
                     base::BindRepeating(&RelationshipManager::LoadConfig, weak_factory_.GetWeakPtr()));
  }
}

void RelationshipManager::OnLogout() {
  friend_info_logic_->OnLogout();
  friend_ship_logic_->OnLogout();
  friend_group_logic_->OnLogout();
  friend_blacklist_logic_->OnLogout();
  friend_application_logic_->OnLogout();
  user_info_logic_->OnLogout();
  friend_notify_handler_->OnLogout();
  user_status_logic_->OnLogout();
  receive_message_option_->OnLogout();
  friend_info_storage_->OnLogout();
  // The same clearing as at login, so nothing of this user can be answered from memory after the
  // logout.
  cache_.Clear();
  stored_profile_reads_.clear();
  if (listening_) {
    listening_ = false;
    NotifyCenter::GetInstance()->Unregister(kProfileChangedEvent, this);
    NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
  }
}

// Runs at login and again on each configuration update. A value of 0 ends up as the cache's
// default of 200, so the cache stays bounded. A lowered limit does not shrink the cache here but
// at the next addition.
void RelationshipManager::LoadConfig() {
  const uint64_t value = SystemConfig::GetInstance()->GetServerConfigUInt64("user_info_cache_count_max");
  cache_.set_limit(static_cast<uint32_t>(value));
}

// Brings memory in line with changed profiles. Items alter only users already cached; for the
// others the useful part is dropping the missing mark, so that the next cached query asks the
// store again.
void RelationshipManager::OnUserProfileChanged(const ProfileChanges& changes, bool store) {
  for (const auto& [user_id, items] : changes) {
    cache_.ApplyItems(user_id, items);
    cache_.EraseMissing(user_id);
  }
  // Without |store| the change stays in memory and the stored records are left as they are.
  if (store) friend_info_storage_->UpdateUserInfoList(changes);
}

// ---- Brief profiles for the other modules ----

BriefUserInfoMap RelationshipManager::AnswerFromMemory(const std::vector<std::string>& user_ids, uint64_t now,
                                                       bool skip_missing, std::vector<std::string>* misses) {
  // Taken once for the whole list, so one call answers with one state of the login user's profile.
  const im::UserInfo self = GetSelfUserInfo();
  BriefUserInfoMap answer;
  for (const std::string& user_id : user_ids) {
    // The login user is answered from the configuration before the cache is looked at. The test
    // for an empty own ID keeps an empty requested ID from matching when no user is set.
    if (!self.user_id.empty() && user_id == self.user_id) {
      answer[user_id] = BriefOf(self);
    } else if (const BriefUserInfo* cached = cache_.Use(user_id, now)) {
      // Copied at once, because the pointer is only good until the cache drops the entry. The
      // lookup has also marked the entry as used at |now|.
      answer[user_id] = *cached;
    } else if (!skip_missing || !cache_.IsMissing(user_id)) {
      // With |skip_missing| an ID known to be absent from the store appears neither in the answer
      // nor in |misses|. Without it, such an ID is a miss like any other. Repeated IDs are pushed
      // repeatedly, so a caller that needs each once has to filter.
      misses->push_back(user_id);
    }
  }
  return answer;
}

// Two separate ways. A friend query goes wholly to the friend logic and neither reads nor fills
// the cache; the other answers from memory and fetches only the rest. In both, the callback may
// run before this method returns or later.
void RelationshipManager::GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                                            BriefUserInfoCallback callback) {
  if (friend_query) {
    friend_info_logic_->GetFriendsInfo(
        user_ids, base::BindOnce(
                      [](BriefUserInfoCallback callback, int32_t code, const std::string& message,
                         const std::vector<im::FriendInfoGetResult>& results) {
                        BriefUserInfoMap answer;
                        for (const im::FriendInfoGetResult& result : results) {
                          // Users whose own result failed are left out of the map while the
                          // overall code is passed on as it came, so a caller has to look for each
                          // user in the map even when the code is 0.
                          if (result.result_code == 0) {
                            answer[result.friend_info.user_id] = BriefOf(result.friend_info);
                          }
                        }
                        if (callback) std::move(callback).Run(code, message, answer);
                      },
                      std::move(callback)));
    return;
  }
  // Turned into milliseconds to match server time: 600 seconds give 600000, so a profile updated
  // at 1000000 is dropped once the time is past 1600000.
  const uint64_t expiry = static_cast<uint32_t>(SystemConfig::GetInstance()->GetUserInfoExpiredSeconds() * 1000u);
  const uint64_t now = GetServerTimeMs();
  // Has to come before the lookup, or an outdated profile would be answered and not fetched anew.
  // The cached and store-backed queries below do not do this and can answer from older entries.
  cache_.EraseExpired(now, expiry);
  std::vector<std::string> misses;
  // Missing marks are ignored here: they say only that the local store lacks the user, which is no
  // reason not to ask the profile logic.
  BriefUserInfoMap answer = AnswerFromMemory(user_ids, now, false, &misses);
  if (misses.empty()) {
    if (callback) std::move(callback).Run(0, "OK", answer);
    return;
  }
  // Only the misses are fetched; what memory gave travels in the callback until both parts can be
  // joined. The last two arguments mean no forced update, and saving what is fetched.
  user_info_logic_->GetUsersInfo(misses, {},
                                 base::BindOnce(&RelationshipManager::OnFetchedProfiles, weak_factory_.GetWeakPtr(),
                                                std::move(answer), std::move(callback)),
                                 false, true);
}

// The fetch's code and message are not used. What arrived is merged with the memory part and
// answered as 0 "OK", so users that could not be fetched show only by their absence from the map.
void RelationshipManager::OnFetchedProfiles(BriefUserInfoMap answer, BriefUserInfoCallback callback,
                                            int32_t /*code*/, const std::string& /*message*/,
                                            const std::vector<im::UserInfo>& infos) {
  BriefUserInfoMap fetched;
  for (const im::UserInfo& info : infos) fetched[info.user_id] = BriefOf(info);
  AnswerAndStore(answer, fetched, std::move(callback));
}

// Answers at once with what memory holds and never waits. For the rest it starts a read of the
// store whose result only fills the cache, so a user absent from this answer can be present in a
// later one. Users marked missing are left out of both the answer and the read.
BriefUserInfoMap RelationshipManager::GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) {
  std::vector<std::string> misses;
  BriefUserInfoMap answer = AnswerFromMemory(user_ids, GetServerTimeMs(), true, &misses);
  // One read of the store per user at a time: each message of a burst from
  // a new sender asks before the first read has answered, and a read per
  // message would queue thousands of statements, and as many answers on
  // this thread, ahead of everything else.
  std::vector<std::string> reads;
  // The insert succeeds only for a user without a read under way, which also removes repeats
  // within one call: for misses {a, a, b} while b is being read, only a is asked for.
  for (std::string& user_id : misses) {
    if (stored_profile_reads_.insert(user_id).second) reads.push_back(std::move(user_id));
  }
  if (!reads.empty()) {
    // The list is bound as a copy because it is also an argument of the same call; the order in
    // which arguments are evaluated is not fixed, so a move could empty it first.
    friend_info_storage_->GetFriendInfoList(
        reads, base::BindOnce(&RelationshipManager::OnCachedProfilesRead, weak_factory_.GetWeakPtr(), reads));
  }
  return answer;
}

void RelationshipManager::OnCachedProfilesRead(std::vector<std::string> asked, int32_t code,
                                               const std::string& message, const std::vector<im::FriendInfo>& infos) {
  // Releases the users whatever the code was, so a failed read does not keep them from being read
  // again later. The list asked for is used, not the rows, since users without a row must be
  // released too.
  for (const std::string& user_id : asked) stored_profile_reads_.erase(user_id);
  // An empty answer and an empty callback turn the common handler into a pure filling of the cache
  // and the missing marks.
  OnStoredProfiles(BriefUserInfoMap(), std::move(asked), BriefUserInfoCallback(), code, message, infos);
}

// The waiting counterpart of GetCachedUsersBriefInfo: it holds the answer back until the store has
// been read. It ignores missing marks, so a user found absent before is looked up again, and it
// does not join a read already under way.
void RelationshipManager::FetchUsersBriefInfo(const std::vector<std::string>& user_ids,
                                              BriefUserInfoCallback callback) {
  std::vector<std::string> misses;
  BriefUserInfoMap answer = AnswerFromMemory(user_ids, GetServerTimeMs(), false, &misses);
  if (misses.empty()) {
    if (callback) std::move(callback).Run(0, "OK", answer);
    return;
  }
  // The misses are copied into the callback, which needs them to tell which users had no row.
  friend_info_storage_->GetFriendInfoList(
      misses, base::BindOnce(&RelationshipManager::OnStoredProfiles, weak_factory_.GetWeakPtr(), std::move(answer),
                             misses, std::move(callback)));
}

void RelationshipManager::OnStoredProfiles(BriefUserInfoMap answer, std::vector<std::string> asked,
                                           BriefUserInfoCallback callback, int32_t /*code*/,
                                           const std::string& /*message*/, const std::vector<im::FriendInfo>& infos) {
  // Starts with everyone asked for and loses each user that a row answers; what remains has no
  // stored record. Being a set, it also folds repeated IDs.
  std::set<std::string> not_found(asked.begin(), asked.end());
  BriefUserInfoMap loaded;
  // For asked {a, b} and rows a, a, c: the first a leaves |not_found| and is loaded, the second is
  // recognised by |loaded| and replaces it, c is in neither and is skipped, and b stays as not
  // found.
  for (const im::FriendInfo& info : infos) {
    // A row answers only for a user that was asked for.
    if (not_found.erase(info.user_id) == 0 && loaded.count(info.user_id) == 0) continue;
    loaded[info.user_id] = BriefOf(info);
  }
  // Lets GetCachedUsersBriefInfo pass over these users until a profile change removes the mark,
  // the cache is cleared, or trimming drops them.
  cache_.AddMissing(not_found, GetServerTimeMs());
  AnswerAndStore(answer, loaded, std::move(callback));
}

// Common end of the fetching and the store-backed queries: answer first, then cache. The callback
// runs before the new profiles are stored, so a query made from inside it does not find them in
// memory yet. Members are used after the callback, which therefore must not destroy this object.
void RelationshipManager::AnswerAndStore(const BriefUserInfoMap& answer, const BriefUserInfoMap& fetched,
                                         BriefUserInfoCallback callback) {
  if (callback) {
    BriefUserInfoMap merged = answer;
    // An insert leaves existing keys alone, so where both maps hold a user the answer from memory
    // stays.
    merged.insert(fetched.begin(), fetched.end());
    std::move(callback).Run(0, "OK", merged);
  }
  BriefUserInfoMap to_cache = fetched;
  // The login user's own profile lives in the configuration, never here.
  to_cache.erase(GetSelfUserID());
  // Storing may trim the cache, which is harmless to the answer because that was built from
  // copies.
  cache_.Store(to_cache, GetServerTimeMs());
}

// ---- Engine operations ----

void RelationshipManager::GetFriendList(ModuleCallback<const std::vector<im::FriendInfo>&> callback) {
  // The operations from here on mostly hand over to a single logic. Callbacks can run only once
  // and are therefore moved along, never kept here.
  friend_info_logic_->GetFriendList(std::move(callback));
}

void RelationshipManager::GetFriendsInfo(const std::vector<std::string>& user_ids,
                                         ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  friend_info_logic_->GetFriendsInfo(user_ids, std::move(callback));
}

void RelationshipManager::SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                                        ModuleCallback<> callback) {
  friend_info_logic_->SetFriendInfo(user_id, items, std::move(callback));
}

void RelationshipManager::SearchFriends(const im::FriendSearchParam& param,
                                        ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  friend_info_logic_->SearchFriends(param, std::move(callback));
}

void RelationshipManager::GetUsersInfo(const std::vector<std::string>& user_ids,
                                       const std::vector<std::string>& fields,
                                       ModuleCallback<const std::vector<im::UserInfo>&> callback) {
  // The same flags as for brief profiles: no forced update, and the result is saved. The result
  // does not pass through the brief-profile cache.
  user_info_logic_->GetUsersInfo(user_ids, fields, std::move(callback), false, true);
}

void RelationshipManager::SetSelfInfo(const std::vector<im::UserInfoItem>& items, ModuleCallback<> callback) {
  user_info_logic_->SetSelfInfo(items, std::move(callback));
}

void RelationshipManager::SubscribeUserInfo(const std::vector<std::string>& user_ids, ModuleCallback<> callback) {
  user_info_logic_->SubscribeUserInfo(user_ids, std::move(callback));
}

void RelationshipManager::UnsubscribeUserInfo(const std::vector<std::string>& user_ids, ModuleCallback<> callback) {
  user_info_logic_->UnsubscribeUserInfo(user_ids, std::move(callback));
}

void RelationshipManager::AddFriend(const im::AddFriendParam& param,
                                    ModuleCallback<const im::FriendOperationResult&> callback) {
  friend_ship_logic_->AddFriend(param, std::move(callback));
}

void RelationshipManager::DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                                        ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_ship_logic_->DeleteFriends(user_ids, type, std::move(callback));
}

void RelationshipManager::CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                                       ModuleCallback<const std::vector<im::FriendCheckResult>&> callback) {
  friend_ship_logic_->CheckFriends(user_ids, type, std::move(callback));
}

void RelationshipManager::RespondFriendApplication(const im::FriendResponse& response,
                                                   ModuleCallback<const im::FriendOperationResult&> callback) {
  friend_ship_logic_->RespondFriendApplication(response, std::move(callback));
}

void RelationshipManager::GetFriendApplicationList(
    ModuleCallback<uint64_t, const std::vector<im::FriendApplication>&> callback) {
  friend_application_logic_->GetFriendApplicationList(std::move(callback));
}

void RelationshipManager::SetFriendApplicationListRead(uint64_t read_time, ModuleCallback<> callback) {
  friend_application_logic_->SetFriendApplicationListRead(read_time, std::move(callback));
}

void RelationshipManager::DeleteFriendApplication(
    const std::set<std::string>& user_ids, im::FriendApplicationType type,
    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_application_logic_->DeleteFriendApplication(user_ids, type, std::move(callback));
}

void RelationshipManager::GetBlackList(ModuleCallback<const std::vector<im::FriendInfo>&> callback) {
  friend_blacklist_logic_->GetBlackList(std::move(callback));
}

void RelationshipManager::AddToBlackList(const std::vector<std::string>& user_ids,
                                         ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_blacklist_logic_->AddToBlackList(user_ids, std::move(callback));
}

void RelationshipManager::DeleteFromBlackList(const std::vector<std::string>& user_ids,
                                              ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_blacklist_logic_->DeleteFromBlackList(user_ids, std::move(callback));
}

void RelationshipManager::GetFriendGroups(const std::vector<std::string>& names,
                                          ModuleCallback<const std::vector<im::FriendGroup>&> callback) {
  friend_group_logic_->GetFriendGroups(names, std::move(callback));
}

void RelationshipManager::CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                            ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_group_logic_->CreateFriendGroup(name, user_ids, std::move(callback));
}

// Takes a list, so several groups can go in one command; an empty list is answered as an invalid
// parameter by the group logic.
void RelationshipManager::DeleteFriendGroup(const std::vector<std::string>& names, ModuleCallback<> callback) {
  friend_group_logic_->DeleteFriendGroup(names, std::move(callback));
}

void RelationshipManager::RenameFriendGroup(const std::string& old_name, const std::string& new_name,
                                            ModuleCallback<> callback) {
  friend_group_logic_->RenameFriendGroup(old_name, new_name, std::move(callback));
}

void RelationshipManager::AddFriendsToFriendGroup(
    const std::string& name, const std::vector<std::string>& user_ids,
    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_group_logic_->AddFriendsToFriendGroup(name, user_ids, std::move(callback));
}

void RelationshipManager::DeleteFriendsFromFriendGroup(
    const std::string& name, const std::vector<std::string>& user_ids,
    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  friend_group_logic_->DeleteFriendsFromFriendGroup(name, user_ids, std::move(callback));
}

void RelationshipManager::GetUserStatus(const std::vector<std::string>& user_ids,
                                        ModuleCallback<const std::vector<im::UserStatus>&> callback) {
  user_status_logic_->GetUserStatus(user_ids, std::move(callback));
}

void RelationshipManager::SetSelfStatus(const im::UserStatus& status, ModuleCallback<> callback) {
  user_status_logic_->SetSelfStatus(status, std::move(callback));
}

void RelationshipManager::SubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback) {
  user_status_logic_->SubscribeUserStatus(user_ids, std::move(callback));
}

void RelationshipManager::UnsubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback) {
  user_status_logic_->UnsubscribeUserStatus(user_ids, std::move(callback));
}

void RelationshipManager::SynchronizeReceiveMessageOption() {
  receive_message_option_->SynchronizeReceiveMessageOption();
}

ReceiveMessageOptionMap RelationshipManager::GetUserReceiveMessageOption(const std::set<std::string>& user_ids) {
  // Returns its answer directly, without a callback; FetchUserReceiveMessageOption offers the same
  // lookup in callback form.
  return receive_message_option_->GetUserReceiveMessageOption(user_ids);
}

void RelationshipManager::SetUserReceiveMessageOption(const std::set<std::string>& user_ids,
                                                      im::MessageReceiveOption option, ModuleCallback<> callback) {
  receive_message_option_->SetUserReceiveMessageOption(user_ids, option, std::move(callback));
}

void RelationshipManager::FetchUserReceiveMessageOption(
    const std::set<std::string>& user_ids,
    ModuleCallback<const std::map<std::string, im::MessageReceiveOption>&> callback) {
  // Nothing is requested here: the options come from the same direct lookup and the callback runs
  // before this method returns, with code 0 and an empty message.
  const ReceiveMessageOptionMap options = receive_message_option_->GetUserReceiveMessageOption(user_ids);
  if (callback) std::move(callback).Run(0, "", options);
}

// A start hour of -1 is passed on as 4294967295, so a test against the upper bound alone is enough
// to refuse it.
void RelationshipManager::SetAllReceiveMessageOption(im::MessageReceiveOption option, int32_t start_hour,
                                                     int32_t start_minute, int32_t start_second,
                                                     uint32_t start_time_stamp, uint32_t duration,
                                                     ModuleCallback<> callback) {
  // Compared as unsigned numbers: a negative time of day is out of range.
  receive_message_option_->SetAllReceiveMessageOption(option, static_cast<uint32_t>(start_hour),
                                                      static_cast<uint32_t>(start_minute),
                                                      static_cast<uint32_t>(start_second), start_time_stamp,
                                                      duration, std::move(callback));
}

void RelationshipManager::GetAllReceiveMessageOption(
    ModuleCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback) {
  receive_message_option_->GetAllReceiveMessageOption(std::move(callback));
}

// ---- Delegates ----

void RelationshipManager::GetUsersInfoForFriendLogic(const std::vector<std::string>& user_ids, bool force_update,
                                                     uint32_t save, UsersInfoCallback callback) {
  // An empty field list is passed, and any non-zero |save| counts as true.
  user_info_logic_->GetUsersInfo(user_ids, {}, std::move(callback), force_update, save != 0);
}

void RelationshipManager::GetFriendsInfoForFriendLogic(const std::vector<std::string>& user_ids,
                                                       FriendsInfoCallback callback) {
  // Reduces per-user results to the records that succeeded. The list can be shorter than
  // |user_ids|, so the receiver has to match by user ID, not by position; the overall code is
  // passed on unchanged.
  friend_info_logic_->GetFriendsInfo(
      user_ids, base::BindOnce(
                    [](FriendsInfoCallback callback, int32_t code, const std::string& message,
                       const std::vector<im::FriendInfoGetResult>& results) {
                      std::vector<im::FriendInfo> infos;
                      for (const im::FriendInfoGetResult& result : results) {
                        if (result.result_code == 0) infos.push_back(result.friend_info);
                      }
                      if (callback) std::move(callback).Run(code, message, infos);
                    },
                    std::move(callback)));
}

void RelationshipManager::RefreshFriendInfo(const std::vector<std::string>& user_ids) {
  // Reports from the notification handler go to the friend logic, so the handler needs no
  // knowledge of it.
  friend_info_logic_->RefreshFriendInfo(user_ids);
}

void RelationshipManager::NotifyDeleteFriend(const std::vector<std::string>& user_ids) {
  friend_info_logic_->NotifyDeleteFriendEvent(user_ids);
}

void RelationshipManager::UpdateCachedFriendInfo(const std::vector<im::FriendInfo>& infos) {
  // Changes only users already cached, so a burst of friend changes cannot make the cache grow.
  cache_.UpdateFromFriends(infos);
}
