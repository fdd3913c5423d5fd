/*
 * Answers relationship requests without doing any work, so callers get a definite reply when no
 * derived module overrides them. The requests fall into two kinds. The brief-info queries and the
 * receive-option lookup succeed, with an empty map or a default for each user, so their callers
 * see no error. The app operations fail with kModuleMissingCode and kAppOperationMissing, followed
 * by empty or zero values where the callback takes results. Nothing is stored or posted: a
 * callback runs inside the call that received it, before that call returns.
 */
#include "core/engine/module/relationship_module.h"

#include <utility>

// Reports success with no entries: asking for "a" and "b" yields code 0 and an empty map. A caller
// has to look for each ID in the map and cannot take code 0 to mean that the users were found.
void RelationshipModule::GetUsersBriefInfo(const std::vector<std::string>&, bool, BriefUserInfoCallback callback) {
  // The move gives the callback up, so it must not be run or passed on after this line.
  std::move(callback).Run(0, "OK", BriefUserInfoMap());
}

// Has no callback and no code, so an empty map is the one way to say that nothing is cached for
// the requested IDs.
BriefUserInfoMap RelationshipModule::GetCachedUsersBriefInfo(const std::vector<std::string>&) { return {}; }

// Ends like GetUsersBriefInfo, with code 0 and no entries. A callback that fetched again whenever
// the map was empty would recurse without end, because it runs before this call returns.
void RelationshipModule::FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback callback) {
  std::move(callback).Run(0, "OK", BriefUserInfoMap());
}

// No store is consulted, so the default goes to each requested user: {"a", "b"} gives two entries,
// both kMessageReceiveOptionAutoReceive, and an empty set gives an empty map. A caller can look up
// an ID it asked for without first testing that it is there.
ReceiveMessageOptionMap RelationshipModule::GetUserReceiveMessageOption(const std::set<std::string>& user_ids) {
  ReceiveMessageOptionMap options;
  for (const std::string& user_id : user_ids) options[user_id] = im::kMessageReceiveOptionAutoReceive;
  return options;
}

void RelationshipModule::GetFriendList(ModuleCallback<const std::vector<im::FriendInfo>&> callback) {
  // The {} makes an empty list that lives only until Run returns, so a callback that wants to keep
  // the list must copy it and not hold the reference.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::GetFriendsInfo(const std::vector<std::string>&,
                                        ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::SetFriendInfo(const std::string&, const std::vector<im::UserInfoItem>&,
                                       ModuleCallback<> callback) {
  // ModuleCallback<> carries no result, so the code and the text are the whole answer and no {}
  // follows them.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::SearchFriends(const im::FriendSearchParam&,
                                       ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::GetUsersInfo(const std::vector<std::string>&, const std::vector<std::string>&,
                                      ModuleCallback<const std::vector<im::UserInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::SetSelfInfo(const std::vector<im::UserInfoItem>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::SubscribeUserInfo(const std::vector<std::string>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::UnsubscribeUserInfo(const std::vector<std::string>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::AddFriend(const im::AddFriendParam&,
                                   ModuleCallback<const im::FriendOperationResult&> callback) {
  // The result is one record here, not a list, so {} stands for an empty FriendOperationResult.
  // Its fields say nothing about the request; the code passed before it does.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::DeleteFriends(const std::vector<std::string>&, im::FriendType,
                                       ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::CheckFriends(const std::vector<std::string>&, im::FriendType,
                                      ModuleCallback<const std::vector<im::FriendCheckResult>&> callback) {
  // An empty list alone could be read as "nothing to report"; only the code tells that no check
  // took place.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::GetFriendApplicationList(
    ModuleCallback<uint64_t, const std::vector<im::FriendApplication>&> callback) {
  // Two values follow the text, in the order of the callback's types: the uint64_t becomes 0 and
  // the application list is empty.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {});
}

void RelationshipModule::SetFriendApplicationListRead(uint64_t, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::RespondFriendApplication(const im::FriendResponse&,
                                                  ModuleCallback<const im::FriendOperationResult&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::DeleteFriendApplication(
    const std::set<std::string>&, im::FriendApplicationType,
    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::GetBlackList(ModuleCallback<const std::vector<im::FriendInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::AddToBlackList(const std::vector<std::string>&,
                                        ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  // None of the IDs is kept, so a later GetBlackList on this object fails in the same way and does
  // not show them.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::DeleteFromBlackList(const std::vector<std::string>&,
                                             ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::GetFriendGroups(const std::vector<std::string>&,
                                         ModuleCallback<const std::vector<im::FriendGroup>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::CreateFriendGroup(const std::string&, const std::vector<std::string>&,
                                           ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::DeleteFriendGroup(const std::vector<std::string>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::RenameFriendGroup(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::AddFriendsToFriendGroup(
    const std::string&, const std::vector<std::string>&,
    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::DeleteFriendsFromFriendGroup(
    const std::string&, const std::vector<std::string>&,
    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::SetUserReceiveMessageOption(const std::set<std::string>&, im::MessageReceiveOption,
                                                     ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::FetchUserReceiveMessageOption(
    const std::set<std::string>&, ModuleCallback<const std::map<std::string, im::MessageReceiveOption>&> callback) {
  // For the same users GetUserReceiveMessageOption gives a default entry each, while this
  // operation fails with an empty map.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::GetUserStatus(const std::vector<std::string>&,
                                       ModuleCallback<const std::vector<im::UserStatus>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void RelationshipModule::SetSelfStatus(const im::UserStatus&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::SubscribeUserStatus(const std::vector<std::string>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::UnsubscribeUserStatus(const std::vector<std::string>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::SetAllReceiveMessageOption(im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t,
                                                    uint32_t, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void RelationshipModule::GetAllReceiveMessageOption(
    ModuleCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback) {
  // Each {} fills one callback type in turn: the option gets the enum value 0, and the three
  // int32_t and two uint32_t get 0. None of these is a setting, so the code must be checked first.
  // A type added to the callback needs one more {} here.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {}, {}, {}, {}, {});
}
