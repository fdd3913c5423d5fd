/*
 * Filters the relationship messages out of the notification event and hands each to one of three
 * handlers by sub-type. A handler collects the users and items its elements name, then asks a
 * delegate for the matching profiles or friend records, and a Process method finishes the work
 * when the answer comes. The exceptions are the login user's own profile and the friendship
 * changes that need no lookup, which are applied at once. The Process methods for changed friends
 * and profiles update the store, the posted profile event and the observer; those for applications
 * and the blacklist only tell the observer. Storage and observer are weak and locked at each use,
 * and delegates may be unset, so a missing one skips its own step.
 */
#include "core/relationship/notify/friend_notify_handler.h"

#include <set>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/model/notify_element/friend_info_change_element.h"
#include "core/model/notify_element/friendship_change_element.h"
#include "core/relationship/manager/friend_info_delegate.h"
#include "core/relationship/manager/friend_notify_delegate.h"
#include "core/relationship/manager/user_info_delegate.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Compared with an element's friendship_change_type as it arrives in the notice, so the numbers
// are part of the message format and must not be reordered. A value not listed here reaches the
// default branch of HandleFriendshipChangeNotify and changes nothing.
enum FriendshipChangeType : int32_t {
  kFriendAdd = 1,
  kFriendDelete = 2,
  kApplicationAdd = 3,
  kApplicationDelete = 4,
  kBlackListAdd = 5,
  kBlackListDelete = 6,
  kApplicationRead = 7,
  kFriendDataUpdate = 8,
};

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// never scanned. "Tag_SNS_Custom_A" matches the prefix "Tag_SNS_Custom_", while the same words
// further into a tag do not.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Keeps the order of the remaining items. The result is empty when every item has the prefix;
// callers test for that and leave the user out of the posted event.
std::vector<im::UserInfoItem> WithoutPrefix(const std::vector<im::UserInfoItem>& items, const char* prefix) {
  std::vector<im::UserInfoItem> kept;
  for (const im::UserInfoItem& item : items) {
    if (!StartsWith(item.tag, prefix)) kept.push_back(item);
  }
  return kept;
}

// The records a user-profile change writes: a stored friend row takes the
// changed items and is written back whole (its friend columns and the
// custom fields the change did not name stay); any other user is written
// whole from the changed profile.
std::vector<im::FriendInfo> MergeChangedUserInfo(const std::vector<im::UserInfo>& infos,
                                                 const FriendNotifyHandler::ChangeMap& changes,
                                                 const std::vector<im::FriendInfo>& rows) {
  // The maps hold pointers into |rows|, which outlives them here. A row whose relation_type is 0
  // is left out, so its user takes the other branch below. With rows a (type 1) and b (type 0) and
  // both changed, a keeps its stored row plus the items, while b is rebuilt from the profile.
  std::map<std::string, const im::FriendInfo*> friend_rows;
  for (const im::FriendInfo& row : rows) {
    if (row.relation_type != 0) friend_rows.emplace(row.user_id, &row);
  }
  std::vector<im::FriendInfo> records;
  for (const im::UserInfo& info : infos) {
    im::FriendInfo record;
    auto row = friend_rows.find(info.user_id);
    auto items = changes.find(info.user_id);
    if (row != friend_rows.end() && items != changes.end()) {
      record = *row->second;
      record.SetUserInfoItem(items->second);
    } else {
      // The profile already carries the changed items, since ProcessUserInfoChangeEvent applied
      // them before starting the edit, so they need not be set again.
      record.SetUserInfo(info);
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The records a friend change writes: the stored row of each friend with
// the changed items, or the changed record when there is no row.
std::vector<im::FriendInfo> MergeChangedFriends(const std::vector<im::FriendInfo>& changed,
                                                const FriendNotifyHandler::ChangeMap& changes,
                                                const std::vector<im::FriendInfo>& rows) {
  // Any stored row counts here, whatever its relation_type, unlike in MergeChangedUserInfo.
  std::map<std::string, const im::FriendInfo*> stored;
  for (const im::FriendInfo& row : rows) stored.emplace(row.user_id, &row);
  std::vector<im::FriendInfo> records;
  for (const im::FriendInfo& info : changed) {
    auto row = stored.find(info.user_id);
    auto items = changes.find(info.user_id);
    // The record in |changed| had its items applied by the caller, so it can be written as it is.
    // With a row present the items are set on the row instead, because the looked-up record may be
    // older than what the store holds by the time the edit runs.
    if (row == stored.end() || items == changes.end()) {
      records.push_back(info);
      continue;
    }
    im::FriendInfo record = *row->second;
    record.SetUserInfoItem(items->second);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

FriendNotifyHandler::FriendNotifyHandler(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

// Covers destruction without a logout: the registration is keyed by this object's address and has
// to go before the object does.
FriendNotifyHandler::~FriendNotifyHandler() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

// The flag keeps a single registration when login is reported twice with no logout between. The
// callback is bound to a weak pointer, so an event that outlives this object is dropped.
void FriendNotifyHandler::OnLogin() {
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(
      kNotificationEvent, this,
      base::BindRepeating(&FriendNotifyHandler::OnReceiveRelationshipNotifyMessage, weak_factory_.GetWeakPtr()));
}

void FriendNotifyHandler::OnLogout() {
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

// Messages of other types or sub-types leave before anything is logged. Only the friendship change
// is checked against the receiver; the two profile changes name their user in each element, and
// the handlers sort that out.
void FriendNotifyHandler::OnReceiveRelationshipNotifyMessage(uint32_t source,
                                                             const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_type != 1) return;
  const uint32_t sub_type = message->message_sub_type;
  if (sub_type != kFriendshipChangeSubType && sub_type != kFriendInfoChangeSubType &&
      sub_type != kUserInfoChangeSubType) {
    return;
  }
  NEROVA_LOG(kLogInfo, "mssage_source:%s|message:\n%s", MessageSourceToString(static_cast<int>(source)).c_str(),
             message->ToBriefString().c_str());
  if (sub_type == kFriendshipChangeSubType) {
    // A friendship change speaks of the receiver's own lists: one addressed
    // to anyone else must not touch this user's friends.
    const std::string self_id = GetSelfUserID();
    // An empty receiver is accepted as meant for this user. A named receiver must equal the login
    // user's ID, so it is also refused while that ID is empty.
    if (!message->receiver_user_id.empty() && message->receiver_user_id != self_id) {
      NEROVA_LOG(kLogWarn, "friendship change for another user ignored");
      return;
    }
    HandleFriendshipChangeNotify(*message);
  } else if (sub_type == kFriendInfoChangeSubType) {
    HandleFriendInfoChangeNotify(*message);
  } else {
    HandleUserInfoChangeNotify(*message);
  }
}

// ---- Friendship changes ----

void FriendNotifyHandler::HandleFriendshipChangeNotify(const im::Message& message) {
  for (const auto& base : message.message_elements) {
    // The static_cast below is not checked at run time, so the element type must be compared
    // first. A null or foreign element is skipped and the rest of the message is still handled.
    if (!base || base->element_type != kFriendshipChangeElement) continue;
    const auto& element = static_cast<const im::FriendshipChangeElement&>(*base);
    // Locked once per element and held for the whole switch, so the observer cannot disappear
    // between the test and the call. Callbacks of lookups lock it again when they run.
    auto observer = observer_.lock();
    switch (element.friendship_change_type) {
      case kFriendAdd:
        if (notify_delegate_) notify_delegate_->RefreshFriendInfo(element.friend_add_user_id_list);
        break;
      case kFriendDelete: {
        ChangeMap changes;
        // A deleted friend's remark is announced as a changed item with only its tag and type
        // filled in. The value stays at the item's default, so the listeners of the profile event
        // get an entry for each deleted user before the delegate is told of the deletion.
        for (const std::string& user_id : element.friend_del_user_id_list) {
          im::UserInfoItem remark;
          remark.tag = "Tag_SNS_IM_Remark";
          remark.value_type = im::UserInfoItem::kValueTypeString;
          changes[user_id] = {remark};
        }
        PostProfileChanges(changes);
        if (notify_delegate_) notify_delegate_->NotifyDeleteFriend(element.friend_del_user_id_list);
        break;
      }
      // The applicants' profiles are fetched first and the observer is told in
      // ProcessApplicationListAddEvent. The application list is bound to the callback because the
      // answer carries profiles only. With no delegate set, the observer hears nothing of this
      // element.
      case kApplicationAdd: {
        if (!user_info_delegate_) break;
        std::vector<std::string> user_ids;
        for (const im::FriendApplication& application : element.friend_application_add_list) {
          user_ids.push_back(application.user_id);
        }
        user_info_delegate_->GetUsersInfoForFriendLogic(
            user_ids, false, 1,
            base::BindOnce(&FriendNotifyHandler::ProcessApplicationListAddEvent, weak_factory_.GetWeakPtr(),
                           element.friend_application_add_list));
        break;
      }
      case kApplicationDelete:
        if (observer) {
          std::vector<std::string> user_ids;
          for (const im::FriendApplication& application : element.friend_application_del_list) {
            user_ids.push_back(application.user_id);
          }
          observer->OnFriendApplicationListDeleted(user_ids);
        }
        break;
      case kBlackListAdd:
        if (!user_info_delegate_) break;
        user_info_delegate_->GetUsersInfoForFriendLogic(
            element.blacklist_add_user_id_list, false, 1,
            base::BindOnce(&FriendNotifyHandler::ProcessBlackListAddEvent, weak_factory_.GetWeakPtr()));
        break;
      case kBlackListDelete:
        if (observer) observer->OnBlackListDeleted(element.blacklist_del_user_id_list);
        break;
      case kApplicationRead:
        if (observer) observer->OnFriendApplicationListRead();
        break;
      // The stored friends are looked up and the update items are bound to the callback, which
      // lays them over the records that come back.
      case kFriendDataUpdate: {
        if (!friend_info_delegate_) break;
        std::vector<std::string> user_ids;
        for (const im::FriendInfoUpdateItem& item : element.friend_update_list) user_ids.push_back(item.friend_user_id);
        friend_info_delegate_->GetFriendsInfoForFriendLogic(
            user_ids, base::BindOnce(&FriendNotifyHandler::ProcessFriendDataUpdateEvent, weak_factory_.GetWeakPtr(),
                                     element.friend_update_list));
        break;
      }
      default:
        // Recommendations, responses and friend groups are not followed.
        break;
    }
  }
}

// Fills in nick name and face from the looked-up profiles. A failed lookup is only logged and the
// applications are still reported: with applications from a and b and a profile for b alone, b
// gets its name and face and a goes out as it arrived.
void FriendNotifyHandler::ProcessApplicationListAddEvent(std::vector<im::FriendApplication> applications,
                                                         int32_t code, const std::string& error,
                                                         const std::vector<im::UserInfo>& infos) {
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
  std::map<std::string, const im::UserInfo*> by_id;
  for (const im::UserInfo& info : infos) by_id.emplace(info.user_id, &info);
  for (im::FriendApplication& application : applications) {
    auto it = by_id.find(application.user_id);
    if (it == by_id.end()) continue;
    application.nick_name = it->second->nick_name;
    application.face_url = it->second->face_url;
  }
  if (auto observer = observer_.lock()) observer->OnFriendApplicationListAdded(applications);
}

void FriendNotifyHandler::ProcessBlackListAddEvent(int32_t code, const std::string& error,
                                                   const std::vector<im::UserInfo>& infos) {
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
  std::vector<im::FriendInfo> records;
  // Each record is built from a user profile alone, so its friend-specific fields keep the
  // defaults of a new FriendInfo. Nothing is written to the store in this step.
  for (const im::UserInfo& info : infos) {
    im::FriendInfo record;
    record.SetUserInfo(info);
    records.push_back(std::move(record));
  }
  if (auto observer = observer_.lock()) observer->OnBlackListAdded(records);
}

// An error code is logged but does not end the work; only an empty answer does. Items whose friend
// is not among the returned records are passed over.
void FriendNotifyHandler::ProcessFriendDataUpdateEvent(std::vector<im::FriendInfoUpdateItem> items, int32_t code,
                                                       const std::string& error,
                                                       const std::vector<im::FriendInfo>& infos) {
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
  if (infos.empty()) {
    NEROVA_LOG(kLogError, "friend info not exist in local storage");
    return;
  }
  std::map<std::string, im::FriendInfo> records;
  for (const im::FriendInfo& info : infos) records.emplace(info.user_id, info);
  std::vector<im::FriendInfo> changed;
  ChangeMap changes;
  ChangeMap applied;
  for (const im::FriendInfoUpdateItem& item : items) {
    auto it = records.find(item.friend_user_id);
    if (it == records.end()) continue;
    // The record in the map is changed in place, so a second item for the same friend builds on
    // the first. |applied| likewise appends, giving the store edit the items of both in the order
    // they came.
    it->second.SetUserInfoItem(item.user_info_item_list);
    changed.push_back(it->second);
    std::vector<im::UserInfoItem>& all = applied[item.friend_user_id];
    all.insert(all.end(), item.user_info_item_list.begin(), item.user_info_item_list.end());
    // Custom friend fields are stored and shown to the observer but kept out of the profile event.
    // A remark plus one "Tag_SNS_Custom_" item posts just the remark; a custom item alone posts no
    // entry for that friend.
    std::vector<im::UserInfoItem> kept = WithoutPrefix(item.user_info_item_list, "Tag_SNS_Custom_");
    if (!kept.empty()) changes[item.friend_user_id] = std::move(kept);
  }
  PostProfileChanges(changes);
  ApplyChangedFriends(changed, std::move(applied));
}

// ---- Friend and own profile changes ----

void FriendNotifyHandler::HandleFriendInfoChangeNotify(const im::Message& message) {
  // Splits the elements in two: those naming the login user are applied here at once, the others
  // are gathered for one lookup of friend records. With an empty login ID no element counts as the
  // user's own.
  const std::string self_id = GetSelfUserID();
  std::vector<std::string> user_ids;
  ChangeMap changes;
  for (const auto& base : message.message_elements) {
    if (!base || base->element_type != kFriendInfoChangeElement) continue;
    const auto& element = static_cast<const im::FriendInfoChangeElement&>(*base);
    if (element.user_info_item_list.empty()) continue;
    if (!self_id.empty() && element.user_id == self_id) {
      im::UserInfo self = GetSelfUserInfo();
      // The items are laid over the profile held in memory, so that profile must belong to the
      // user named. Otherwise they would be saved over another user's or a blank profile; such an
      // element is logged and skipped.
      if (self.user_id != element.user_id) {
        NEROVA_LOG(kLogError, "Unexpect here|element.friend_user_id:%s|self_user_info:%s", element.user_id.c_str(),
                   self.ToString().c_str());
        continue;
      }
      self.SetUserInfoItem(element.user_info_item_list);
      // The shared configuration is updated before the store and the observer, so an observer that
      // reads the own profile from it finds the new values.
      SystemConfig::GetInstance()->SetSelfUserInfo(self);
      if (auto storage = storage_.lock()) storage->InsertUserInfoList({self});
      if (auto observer = observer_.lock()) observer->OnSelfInfoUpdated(self);
      continue;
    }
    user_ids.push_back(element.user_id);
    changes.emplace(element.user_id, element.user_info_item_list);
  }
  // A message that spoke only of the login user ends here without a lookup.
  if (!friend_info_delegate_ || user_ids.empty()) return;
  friend_info_delegate_->GetFriendsInfoForFriendLogic(
      user_ids, base::BindOnce(&FriendNotifyHandler::ProcessFriendInfoChangeEvent, weak_factory_.GetWeakPtr(),
                               std::move(changes)));
}

// Any error drops the whole change, unlike ProcessFriendDataUpdateEvent, which goes on with the
// records it got.
void FriendNotifyHandler::ProcessFriendInfoChangeEvent(ChangeMap changes, int32_t code, const std::string& error,
                                                       const std::vector<im::FriendInfo>& infos) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
    return;
  }
  if (infos.empty()) {
    NEROVA_LOG(kLogError, "friend info not exist in local storage");
    return;
  }
  std::vector<im::FriendInfo> changed;
  ChangeMap posted;
  for (const im::FriendInfo& info : infos) {
    auto it = changes.find(info.user_id);
    if (it == changes.end()) {
      NEROVA_LOG(kLogError, "unexpected friend info|user_id:%s", info.user_id.c_str());
      continue;
    }
    im::FriendInfo record = info;
    record.SetUserInfoItem(it->second);
    changed.push_back(std::move(record));
    // Profile custom fields are filtered from the event only. The store edit receives |changes|
    // with every item still in it, and |posted| holds its own copies, so moving |changes| away
    // afterwards does not affect it.
    std::vector<im::UserInfoItem> kept = WithoutPrefix(it->second, "Tag_Profile_Custom_");
    if (!kept.empty()) posted[info.user_id] = std::move(kept);
  }
  if (!changed.empty()) ApplyChangedFriends(changed, std::move(changes));
  PostProfileChanges(posted);
}

// ---- Other users' profile changes ----

void FriendNotifyHandler::HandleUserInfoChangeNotify(const im::Message& message) {
  // One lookup serves all elements of the message. An element without items is skipped, since it
  // would cost a lookup and change nothing.
  std::vector<std::string> user_ids;
  ChangeMap changes;
  for (const auto& base : message.message_elements) {
    if (!base || base->element_type != kUserInfoChangeElement) continue;
    const auto& element = static_cast<const im::FriendInfoChangeElement&>(*base);
    if (element.user_info_item_list.empty()) continue;
    user_ids.push_back(element.user_id);
    changes.emplace(element.user_id, element.user_info_item_list);
  }
  if (user_ids.empty() || !user_info_delegate_) return;
  // Asks for a forced update, unlike the other lookups here, and leaves the writing to
  // ProcessUserInfoChangeEvent, which merges the result with the stored rows.
  user_info_delegate_->GetUsersInfoForFriendLogic(
      user_ids, true, 0,
      base::BindOnce(&FriendNotifyHandler::ProcessUserInfoChangeEvent, weak_factory_.GetWeakPtr(),
                     std::move(changes)));
}

void FriendNotifyHandler::ProcessUserInfoChangeEvent(ChangeMap changes, int32_t code, const std::string& error,
                                                     const std::vector<im::UserInfo>& infos) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
    return;
  }
  if (infos.empty()) {
    NEROVA_LOG(kLogError, "get full users info failed");
    return;
  }
  std::vector<im::UserInfo> changed;
  ChangeMap applied;
  ChangeMap posted;
  for (const im::UserInfo& info : infos) {
    auto it = changes.find(info.user_id);
    if (it == changes.end()) {
      NEROVA_LOG(kLogError, "unexpected user info|user_id:%s", info.user_id.c_str());
      continue;
    }
    // The notified items are set on top of the fetched profile, so the values in the notice win
    // where the two differ. |applied| takes only users whose profile came back, which keeps it in
    // step with |changed|.
    im::UserInfo profile = info;
    profile.SetUserInfoItem(it->second);
    changed.push_back(std::move(profile));
    applied[info.user_id] = it->second;
    std::vector<im::UserInfoItem> brief;
    for (const im::UserInfoItem& item : it->second) {
      // Only nick name, face and remark go into the profile event. A notice with a new nick and a
      // new signature posts the nick alone, and one with the signature alone posts nothing, though
      // both still reach the store and the observer.
      if (item.tag == "Tag_Profile_IM_Nick" || item.tag == "Tag_Profile_IM_Image" || item.tag == "Tag_SNS_IM_Remark") {
        brief.push_back(item);
      }
    }
    if (!brief.empty()) posted[info.user_id] = std::move(brief);
  }
  PostProfileChanges(posted);
  if (changed.empty()) return;
  if (auto storage = storage_.lock()) {
    std::vector<std::string> user_ids;
    for (const im::UserInfo& info : changed) user_ids.push_back(info.user_id);
    // The changed fields go into the stored record, which is written back
    // whole: an item update would also replace the custom profile fields
    // the notice did not name.
    storage->EditFriendInfo(user_ids, base::BindOnce(&MergeChangedUserInfo, changed, std::move(applied)));
  }
  // The observer gets the profiles, not the merged friend rows, and gets them even when the
  // storage is gone.
  if (auto observer = observer_.lock()) observer->OnUserInfoChanged(changed);
}

// ---- Shared steps ----

void FriendNotifyHandler::ApplyChangedFriends(const std::vector<im::FriendInfo>& changed, ChangeMap changes) {
  // The edit callback takes its own copy of |changed|, because the cache and the observer are
  // given the same list below. Those two see the looked-up records with the items applied, not the
  // rows the edit produces.
  if (auto storage = storage_.lock()) {
    std::vector<std::string> user_ids;
    for (const im::FriendInfo& info : changed) user_ids.push_back(info.user_id);
    storage->EditFriendInfo(user_ids, base::BindOnce(&MergeChangedFriends, changed, std::move(changes)));
  }
  if (notify_delegate_) notify_delegate_->UpdateCachedFriendInfo(changed);
  if (auto observer = observer_.lock()) observer->OnFriendInfoChanged(changed);
}

void FriendNotifyHandler::PostProfileChanges(const ChangeMap& changes) {
  // Filtering can leave nothing to tell, and listeners are then not woken.
  if (changes.empty()) return;
  notify_center_->Post(kProfileChangedEvent, changes, false);
}
