/*
 * Builds a table of closures, one per manager method or overload, and runs them all in a process
 * that has not initialized the library. Five functions each return the rows of one area, Row wraps
 * each call with a recorder of the matching type, and EveryCallTable joins the parts in a fixed
 * order. RunEveryCallBeforeInit starts every call, keeps the recorders, waits until each has an
 * answer and prints what they hold. Building the table already uses the managers, so the getters
 * and CreateTextMessage have to work in whatever state the library is in at that moment.
 */
#include "tests/api_cpp_app/app_every_call.h"

#include <nerova/V2KEVConversationManager.h>
#include <nerova/V2KEVFriendshipManager.h>
#include <nerova/V2KEVGroupManager.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>
#include <nerova/V2KEVOfflinePushManager.h>
#include <nerova/V2KEVSignalingManager.h>

#include <cstdio>
#include <utility>

#include "tests/api_cpp_app/app_wait.h"

namespace app_test {
namespace {

// The IDs are literals shared by the group, message and signaling rows. No group is created under
// them first, so the calls rely only on the form of the ID. The topic ID is the community ID with
// a topic part appended, so the two have to change together.
constexpr char kTeam[] = "team";
constexpr char kCommunity[] = "@QRV#_c";
constexpr char kTopic[] = "@QRV#_c@TOPIC#_x";

// A table row: |call| gets a fresh recorder of its kind.
template <typename Recorder>
EveryCall Row(const char* name, int before_login, std::function<void(Recorder*)> call) {
  // The recorder is made when the row is called, not when the table is built, so calling a row
  // twice gives two separate logs. The recorder type can't be deduced from a lambda, so each row
  // names it as Row<...>; a lambda taking auto* gets its parameter type from there, and a type
  // that doesn't fit the method fails to compile.
  return {name, before_login, [call = std::move(call)] {
            auto recorder = std::make_shared<Recorder>();
            // The method gets only a raw pointer. The shared_ptr returned below is the owner this
            // code provides, so whoever calls the row has to keep it until the answer has come.
            call(recorder.get());
            // Drops the value type, so rows with different recorders fit one signature. The
            // converted pointer shares the same control block, so the object is still destroyed as
            // the Recorder it was made as.
            return std::shared_ptr<const ReportLog>(recorder);
          }};
}

using Plain = RecordingCallback;
using Send = RecordingSendCallback;
// An alias template, so that a row can name just the answer's type; the aliases below cover the
// types that several rows share.
template <typename T>
using Value = RecordingValueCallback<T>;
using Results = Value<NQV2KEVConversationOperationResultVector>;
using FriendResults = Value<NQV2KEVFriendOperationResultVector>;
using Counters = Value<NQV2KEVStringToint64_tMap>;

// A text message the user sent to bob, with a receipt and extensions.
V2KEVMessage SentToBob() {
  // Runs while the table is being built, before any row is called, and therefore also before
  // InitSDK in RunEveryCallBeforeInit.
  V2KEVMessage message = V2KEVManager::GetInstance()->GetMessageManager()->CreateTextMessage("t");
  // Nothing is really sent: the status, receiver and self flag are set by hand so that the message
  // looks like one already delivered to bob. The rows that revoke, modify, delete, react to or
  // extend a message all start from this state.
  message.status = V2KEV_MSG_STATUS_SEND_SUCC;
  message.userID = "bob";
  message.isSelf = true;
  message.needReadReceipt = true;
  message.supportMessageExtension = true;
  return message;
}

// Wraps a message in a list for the methods that take several. RelationCalls has a local type with
// the same name, which hides this function there.
NQV2KEVMessageVector One(const V2KEVMessage& message) {
  NQV2KEVMessageVector list;
  list.PushBack(message);
  return list;
}

// Rows for the methods called on V2KEVManager itself. The lambdas run after this function has
// returned, so they capture the manager pointer and the prepared records by value; a reference to
// nick, status or data would dangle.
std::vector<EveryCall> ManagerCalls() {
  V2KEVManager* m = V2KEVManager::GetInstance();
  V2KEVUserFullInfo nick;
  nick.nickName = "n";
  // The flag has to match the field that was filled in: the profile conversion sends flagged
  // fields only, so with a flag of 0 the nickname would not be sent at all.
  nick.modifyFlag = V2KEV_USER_INFO_MODIFY_FLAG_NICK;
  V2KEVUserStatus status;
  status.customStatus = "busy";
  // The buffer takes a pointer and a length, so the literal's terminator is not part of it: the
  // data is the single byte 'd'.
  const V2KEVBuffer data(reinterpret_cast<const unsigned char*>("d"), 1);
  // A vector built from a braced list copies its elements, so whatever a row captures has to be
  // copyable. A suffix after a slash, as in "CreateGroup/short", keeps this overload apart from
  // the "CreateGroup" row of GroupCalls in the printed lines. Logout expects 0 here, as it reports
  // success without a login.
  return {
      Row<Plain>("Logout", 0, [m](Plain* r) { m->Logout(r); }),
      Row<Send>("SendC2CTextMessage", 6014, [m](Send* r) { m->SendC2CTextMessage("t", "bob", r); }),
      Row<Send>("SendC2CCustomMessage", 6014, [m, data](Send* r) { m->SendC2CCustomMessage(data, "bob", r); }),
      Row<Send>("SendGroupTextMessage", 6014,
                [m](Send* r) { m->SendGroupTextMessage("t", kTeam, V2KEV_PRIORITY_NORMAL, r); }),
      Row<Send>("SendGroupCustomMessage", 6014,
                [m, data](Send* r) { m->SendGroupCustomMessage(data, kTeam, V2KEV_PRIORITY_NORMAL, r); }),
      Row<Value<V2KEVString>>("CreateGroup/short", 6014,
                              [m](Value<V2KEVString>* r) { m->CreateGroup("Work", "", "n", r); }),
      Row<Plain>("JoinGroup", 6014, [m](Plain* r) { m->JoinGroup(kTeam, "", r); }),
      Row<Plain>("QuitGroup", 6014, [m](Plain* r) { m->QuitGroup(kTeam, r); }),
      Row<Plain>("DismissGroup", 6014, [m](Plain* r) { m->DismissGroup(kTeam, r); }),
      Row<Value<NQV2KEVUserFullInfoVector>>("GetUsersInfo", 6014,
                                            [m](auto* r) { m->GetUsersInfo(List({"bob"}), r); }),
      Row<Plain>("SetSelfInfo", 6014, [m, nick](Plain* r) { m->SetSelfInfo(nick, r); }),
      Row<Plain>("SubscribeUserInfo", 6014, [m](Plain* r) { m->SubscribeUserInfo(List({"bob"}), r); }),
      Row<Plain>("UnsubscribeUserInfo", 6014, [m](Plain* r) { m->UnsubscribeUserInfo(List({"bob"}), r); }),
      Row<Value<NQV2KEVUserStatusVector>>("GetUserStatus", 6014,
                                          [m](auto* r) { m->GetUserStatus(List({"bob"}), r); }),
      Row<Plain>("SetSelfStatus", 6014, [m, status](Plain* r) { m->SetSelfStatus(status, r); }),
      Row<Plain>("SubscribeUserStatus", 6014, [m](Plain* r) { m->SubscribeUserStatus(List({"bob"}), r); }),
      Row<Plain>("UnsubscribeUserStatus", 6014, [m](Plain* r) { m->UnsubscribeUserStatus(List({"bob"}), r); }),
  };
}

// Rows for the message manager. The messages, options and extension list are prepared once and
// copied into the rows that need them, so no row sees a change made by another.
std::vector<EveryCall> MessageCalls() {
  V2KEVMessageManager* m = V2KEVManager::GetInstance()->GetMessageManager();
  const V2KEVMessage to_bob = SentToBob();
  // A copy of the sent message with only the direction turned round. Read receipts are sent for
  // messages one has received, so SendMessageReadReceipts takes this one, while
  // GetMessageReadReceipts asks about the user's own message and takes to_bob.
  V2KEVMessage received = to_bob;
  received.isSelf = false;
  V2KEVMessageListGetOption history;
  // Only a user is named and no group, so the history asked for is that of the chat with bob, at
  // most 5 messages.
  history.userID = "bob";
  history.count = 5;
  V2KEVMessageSearchParam search;
  search.keywordList = List({"x"});
  // Copied after the keyword is set and before the count is: both searches look for "x", but only
  // the cloud one carries a count of 10. Moving this line up would leave the cloud search without
  // its keyword.
  V2KEVMessageSearchParam cloud = search;
  cloud.searchCount = 10;
  NQV2KEVMessageExtensionVector extensions;
  V2KEVMessageExtension extension;
  // The same key "k" is named by the DeleteMessageExtensions row, so a change here belongs there
  // too.
  extension.extensionKey = "k";
  extension.extensionValue = "v";
  extensions.PushBack(extension);
  // The two SetAllReceiveMessageOpt rows differ in their numbers: the daily overload takes four,
  // 22, 0, 0 and 3600, the other takes two unsigned ones, 1000 and 3600. Most rows expect the
  // engine's 6014; the searches, lookups and history reads that expect something else say so in
  // their second argument, and kSomeFailure stands for any failure code, so it can't be compared
  // for equality.
  return {
      Row<Send>("SendMessage", 6014,
                [m](Send* r) {
                  // Created inside the lambda, so each run sends a new message. A captured one
                  // would be const here, since the lambda is not mutable, and would be shared by
                  // all runs of the row.
                  V2KEVMessage message = m->CreateTextMessage("t");
                  m->SendMessage(message, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), r);
                }),
      Row<Plain>("SetC2CReceiveMessageOpt", 6014,
                 [m](Plain* r) { m->SetC2CReceiveMessageOpt(List({"bob"}), V2KEV_RECEIVE_MESSAGE, r); }),
      Row<Value<NQV2KEVReceiveMessageOptInfoVector>>(
          "GetC2CReceiveMessageOpt", 6014, [m](auto* r) { m->GetC2CReceiveMessageOpt(List({"bob"}), r); }),
      Row<Plain>("SetGroupReceiveMessageOpt", 6014,
                 [m](Plain* r) { m->SetGroupReceiveMessageOpt(kTeam, V2KEV_RECEIVE_MESSAGE, r); }),
      Row<Plain>("SetAllReceiveMessageOpt/daily", 6014,
                 [m](Plain* r) { m->SetAllReceiveMessageOpt(V2KEV_NOT_RECEIVE_MESSAGE, 22, 0, 0, 3600, r); }),
      Row<Plain>("SetAllReceiveMessageOpt/once", 6014,
                 [m](Plain* r) { m->SetAllReceiveMessageOpt(V2KEV_NOT_RECEIVE_MESSAGE, 1000u, 3600u, r); }),
      Row<Value<V2KEVReceiveMessageOptInfo>>("GetAllReceiveMessageOpt", 6014,
                                             [m](auto* r) { m->GetAllReceiveMessageOpt(r); }),
      Row<Value<NQV2KEVMessageVector>>("GetHistoryMessageList", 0,
                                       [m, history](auto* r) { m->GetHistoryMessageList(history, r); }),
      Row<Plain>("RevokeMessage", 6014, [m, to_bob](Plain* r) { m->RevokeMessage(to_bob, r); }),
      Row<RecordingCompleteCallback<V2KEVMessage>>("ModifyMessage", 6014,
                                                   [m, to_bob](auto* r) { m->ModifyMessage(to_bob, r); }),
      Row<Plain>("DeleteMessages", 6014, [m, to_bob](Plain* r) { m->DeleteMessages(One(to_bob), r); }),
      Row<Plain>("ClearC2CHistoryMessage", 6014, [m](Plain* r) { m->ClearC2CHistoryMessage("bob", r); }),
      Row<Plain>("ClearGroupHistoryMessage", 6014, [m](Plain* r) { m->ClearGroupHistoryMessage(kTeam, r); }),
      Row<Value<V2KEVMessage>>("InsertGroupMessageToLocalStorage", 6014,
                               [m](auto* r) {
                                 // Made anew for each run, as in the SendMessage row, and not
                                 // const, so the method may fill it in.
                                 V2KEVMessage message = m->CreateTextMessage("t");
                                 m->InsertGroupMessageToLocalStorage(message, kTeam, "bob", r);
                               }),
      Row<Value<V2KEVMessage>>("InsertC2CMessageToLocalStorage", 6014,
                               [m](auto* r) {
                                 // A message of its own again: reusing the one of the group row
                                 // would tie the two inserts together.
                                 V2KEVMessage message = m->CreateTextMessage("t");
                                 m->InsertC2CMessageToLocalStorage(message, "bob", "bob", r);
                               }),
      Row<Value<NQV2KEVMessageVector>>("FindMessages", 7010, [m](auto* r) { m->FindMessages(List({"1-2-3"}), r); }),
      Row<Value<V2KEVMessageSearchResult>>("SearchLocalMessages", 7010,
                                           [m, search](auto* r) { m->SearchLocalMessages(search, r); }),
      Row<Value<V2KEVMessageSearchResult>>("SearchCloudMessages", kSomeFailure,
                                           [m, cloud](auto* r) { m->SearchCloudMessages(cloud, r); }),
      Row<Plain>("SendMessageReadReceipts", 6014,
                 [m, received](Plain* r) { m->SendMessageReadReceipts(One(received), r); }),
      Row<Value<NQV2KEVMessageReceiptVector>>("GetMessageReadReceipts", 7010,
                                              [m, to_bob](auto* r) { m->GetMessageReadReceipts(One(to_bob), r); }),
      Row<Value<NQV2KEVMessageExtensionResultVector>>(
          "SetMessageExtensions", 6014,
          [m, to_bob, extensions](auto* r) { m->SetMessageExtensions(to_bob, extensions, r); }),
      Row<Value<NQV2KEVMessageExtensionVector>>("GetMessageExtensions", kSomeFailure,
                                                [m, to_bob](auto* r) { m->GetMessageExtensions(to_bob, r); }),
      Row<Value<NQV2KEVMessageExtensionResultVector>>(
          "DeleteMessageExtensions", 6014, [m, to_bob](auto* r) { m->DeleteMessageExtensions(to_bob, List({"k"}), r); }),
      Row<Plain>("AddMessageReaction", 6014, [m, to_bob](Plain* r) { m->AddMessageReaction(to_bob, "like", r); }),
      Row<Plain>("RemoveMessageReaction", 6014,
                 [m, to_bob](Plain* r) { m->RemoveMessageReaction(to_bob, "like", r); }),
      Row<Value<NQV2KEVMessageReactionResultVector>>(
          "GetMessageReactions", 6014, [m, to_bob](auto* r) { m->GetMessageReactions(One(to_bob), 3, r); }),
      Row<Value<V2KEVMessageReactionUserResult>>(
          "GetAllUserListOfMessageReaction", 6014,
          [m, to_bob](auto* r) { m->GetAllUserListOfMessageReaction(to_bob, "like", 0, 10, r); }),
      Row<Value<NQV2KEVStringToV2KEVStringMap>>("TranslateText", 6014,
                                                [m](auto* r) { m->TranslateText(List({"hi"}), "", "fr", r); }),
      Row<Plain>("MarkC2CMessageAsRead", 6014, [m](Plain* r) { m->MarkC2CMessageAsRead("bob", r); }),
      Row<Plain>("MarkGroupMessageAsRead", 6014, [m](Plain* r) { m->MarkGroupMessageAsRead(kTeam, r); }),
      Row<Plain>("MarkAllMessageAsRead", 6014, [m](Plain* r) { m->MarkAllMessageAsRead(r); }),
  };
}

// Rows for the conversation manager. The answer types fall into a few groups: a page of
// conversations, one result per conversation, a number, or a bare success or failure; the recorder
// named in each row has to follow the method's callback.
std::vector<EveryCall> ConversationCalls() {
  V2KEVConversationManager* c = V2KEVManager::GetInstance()->GetConversationManager();
  // The filter narrows by type alone. The paged list and the unread count both use it, each with
  // its own copy.
  V2KEVConversationListFilter by_type;
  by_type.type = V2KEV_C2C;
  // Conversation IDs, not user IDs: the chat with the user bob is "c2c_bob". The plain "bob" used
  // in the other tables would name no conversation here.
  const NQV2KEVStringVector bob = List({"c2c_bob"});
  const V2KEVBuffer data(reinterpret_cast<const unsigned char*>("d"), 1);
  using Page = Value<V2KEVConversationResult>;
  // GetConversationList has two overloads, by page and by ID. They report different types, a
  // result page and a plain vector, so the rows need different recorders as well as different
  // names.
  return {
      Row<Page>("GetConversationList", 7010, [c](Page* r) { c->GetConversationList(0, 10, r); }),
      Row<Value<V2KEVConversation>>("GetConversation", 0, [c](auto* r) { c->GetConversation("c2c_bob", r); }),
      Row<Value<NQV2KEVConversationVector>>("GetConversationList/IDs", 7010,
                                            [c, bob](auto* r) { c->GetConversationList(bob, r); }),
      Row<Page>("GetConversationListByFilter", 7010,
                [c, by_type](Page* r) { c->GetConversationListByFilter(by_type, 0, 10, r); }),
      Row<Plain>("DeleteConversation", 6014, [c](Plain* r) { c->DeleteConversation("c2c_bob", r); }),
      Row<Results>("DeleteConversationList", 6014, [c, bob](Results* r) { c->DeleteConversationList(bob, true, r); }),
      Row<Plain>("SetConversationDraft", 6014, [c](Plain* r) { c->SetConversationDraft("c2c_bob", "d", r); }),
      Row<Results>("SetConversationCustomData", 6014,
                   [c, bob, data](Results* r) { c->SetConversationCustomData(bob, data, r); }),
      Row<Plain>("PinConversation", 6014, [c](Plain* r) { c->PinConversation("c2c_bob", true, r); }),
      Row<Results>("MarkConversation", 6014, [c, bob](Results* r) { c->MarkConversation(bob, 1, true, r); }),
      Row<Value<uint64_t>>("GetTotalUnreadMessageCount", 7010, [c](auto* r) { c->GetTotalUnreadMessageCount(r); }),
      Row<Value<uint64_t>>("GetUnreadMessageCountByFilter", 7010,
                           [c, by_type](auto* r) { c->GetUnreadMessageCountByFilter(by_type, r); }),
      Row<Plain>("CleanConversationUnreadMessageCount", 6014,
                 [c](Plain* r) { c->CleanConversationUnreadMessageCount("c2c_bob", 0, 0, r); }),
      Row<Results>("CreateConversationGroup", 6014, [c, bob](Results* r) { c->CreateConversationGroup("g", bob, r); }),
      Row<Value<NQV2KEVStringVector>>("GetConversationGroupList", 6014,
                                      [c](auto* r) { c->GetConversationGroupList(r); }),
      Row<Plain>("DeleteConversationGroup", 6014, [c](Plain* r) { c->DeleteConversationGroup("g", r); }),
      Row<Plain>("RenameConversationGroup", 6014, [c](Plain* r) { c->RenameConversationGroup("g", "h", r); }),
      Row<Results>("AddConversationsToGroup", 6014, [c, bob](Results* r) { c->AddConversationsToGroup("g", bob, r); }),
      Row<Results>("DeleteConversationsFromGroup", 6014,
                   [c, bob](Results* r) { c->DeleteConversationsFromGroup("g", bob, r); }),
  };
}

// Rows for the group manager, with kTeam as the group, and kCommunity and kTopic for the community
// and topic methods. The prepared records set only what their call needs; the other fields keep
// what their constructors gave them.
std::vector<EveryCall> GroupCalls() {
  V2KEVGroupManager* g = V2KEVManager::GetInstance()->GetGroupManager();
  // A new group needs a type and a name; no ID is given, and CreateGroup reports one as its string
  // value.
  V2KEVGroupInfo work;
  work.groupType = "Work";
  work.groupName = "n";
  V2KEVGroupInfo rename;
  rename.groupID = kTeam;
  rename.groupName = "n";
  // Limits the change to the name. As with the profile, the flag and the field that is set have to
  // go together.
  rename.modifyFlag = V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_NAME;
  V2KEVGroupSearchParam search;
  search.keywordList = List({"k"});
  // Says where the keyword is to be looked for: in the group's name.
  search.isSearchGroupName = true;
  NQV2KEVStringToV2KEVStringMap attributes;
  // The attributes and the counters both use the key "k", but they are separate maps with
  // different value types, text "v" and number 1.
  attributes.Insert("k", "v");
  NQV2KEVStringToint64_tMap counters;
  counters.Insert("k", 1);
  V2KEVGroupMemberSearchParam member_search;
  member_search.keywordList = List({"b"});
  V2KEVGroupMemberFullInfo card;
  card.userID = "bob";
  card.nameCard = "b";
  // The flag marks the name card as the only member field to change; a second field would need its
  // own bit here.
  card.modifyFlag = V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_NAME_CARD;
  V2KEVGroupApplication application;
  // Filled in by hand instead of being taken from GetGroupApplicationList, so accepting and
  // refusing don't depend on another call having answered first. Both rows get a copy of the same
  // application.
  application.groupID = kTeam;
  application.fromUser = "carol";
  V2KEVTopicInfo topic;
  // The ID alone says which topic SetTopicInfo is about. CreateTopicInCommunity passes an empty
  // record instead, since a new topic has no ID yet.
  topic.topicID = kTopic;
  using MemberResults = Value<NQV2KEVGroupMemberOperationResultVector>;
  // KickGroupMember appears twice, with and without a duration; the extra 0 before the recorder
  // picks the overload. An empty {} stands for an empty list of members, keys or topic IDs,
  // depending on the method.
  return {
      Row<Value<V2KEVString>>("CreateGroup", 6014, [g, work](auto* r) { g->CreateGroup(work, {}, r); }),
      Row<Value<NQV2KEVGroupInfoVector>>("GetJoinedGroupList", 6014, [g](auto* r) { g->GetJoinedGroupList(r); }),
      Row<Value<NQV2KEVGroupInfoResultVector>>("GetGroupsInfo", 6014,
                                               [g](auto* r) { g->GetGroupsInfo(List({kTeam}), r); }),
      Row<Value<NQV2KEVGroupInfoVector>>("SearchGroups", 6014, [g, search](auto* r) { g->SearchGroups(search, r); }),
      Row<Plain>("SetGroupInfo", 6014, [g, rename](Plain* r) { g->SetGroupInfo(rename, r); }),
      Row<Plain>("InitGroupAttributes", 6014,
                 [g, attributes](Plain* r) { g->InitGroupAttributes(kTeam, attributes, r); }),
      Row<Plain>("SetGroupAttributes", 6014, [g, attributes](Plain* r) { g->SetGroupAttributes(kTeam, attributes, r); }),
      Row<Plain>("DeleteGroupAttributes", 6014, [g](Plain* r) { g->DeleteGroupAttributes(kTeam, {}, r); }),
      Row<Value<NQV2KEVStringToV2KEVStringMap>>("GetGroupAttributes", 6014,
                                                [g](auto* r) { g->GetGroupAttributes(kTeam, {}, r); }),
      Row<Value<uint32_t>>("GetGroupOnlineMemberCount", 6014,
                           [g](auto* r) { g->GetGroupOnlineMemberCount(kTeam, r); }),
      Row<Counters>("SetGroupCounters", 6014, [g, counters](Counters* r) { g->SetGroupCounters(kTeam, counters, r); }),
      Row<Counters>("GetGroupCounters", 6014, [g](Counters* r) { g->GetGroupCounters(kTeam, List({"k"}), r); }),
      Row<Counters>("IncreaseGroupCounter", 6014, [g](Counters* r) { g->IncreaseGroupCounter(kTeam, "k", 1, r); }),
      Row<Counters>("DecreaseGroupCounter", 6014, [g](Counters* r) { g->DecreaseGroupCounter(kTeam, "k", 1, r); }),
      Row<Value<V2KEVGroupMemberInfoResult>>("GetGroupMemberList", 6014,
                                             [g](auto* r) { g->GetGroupMemberList(kTeam, 0, 0, r); }),
      Row<Value<NQV2KEVGroupMemberFullInfoVector>>("GetGroupMembersInfo", 6014,
                                                   [g](auto* r) { g->GetGroupMembersInfo(kTeam, List({"bob"}), r); }),
      Row<Value<NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap>>(
          "SearchGroupMembers", 6014, [g, member_search](auto* r) { g->SearchGroupMembers(member_search, r); }),
      Row<Plain>("SetGroupMemberInfo", 6014, [g, card](Plain* r) { g->SetGroupMemberInfo(kTeam, card, r); }),
      Row<Plain>("MuteGroupMember", 6014, [g](Plain* r) { g->MuteGroupMember(kTeam, "bob", 0, r); }),
      Row<MemberResults>("InviteUserToGroup", 6014,
                         [g](MemberResults* r) { g->InviteUserToGroup(kTeam, List({"carol"}), r); }),
      Row<MemberResults>("KickGroupMember/duration", 6014,
                         [g](MemberResults* r) { g->KickGroupMember(kTeam, List({"bob"}), "", 0, r); }),
      Row<Plain>("SetGroupMemberRole", 6014,
                 [g](Plain* r) { g->SetGroupMemberRole(kTeam, "bob", V2KEV_GROUP_MEMBER_ROLE_MEMBER, r); }),
      Row<Plain>("MarkGroupMemberList", 6014,
                 [g](Plain* r) { g->MarkGroupMemberList(kTeam, List({"bob"}), 1, false, r); }),
      Row<Plain>("TransferGroupOwner", 6014, [g](Plain* r) { g->TransferGroupOwner(kTeam, "bob", r); }),
      Row<MemberResults>("KickGroupMember", 6014,
                         [g](MemberResults* r) { g->KickGroupMember(kTeam, List({"bob"}), "", r); }),
      Row<Value<V2KEVGroupApplicationResult>>("GetGroupApplicationList", 6014,
                                              [g](auto* r) { g->GetGroupApplicationList(r); }),
      Row<Plain>("AcceptGroupApplication", 6014,
                 [g, application](Plain* r) { g->AcceptGroupApplication(application, "", r); }),
      Row<Plain>("RefuseGroupApplication", 6014,
                 [g, application](Plain* r) { g->RefuseGroupApplication(application, "", r); }),
      Row<Plain>("SetGroupApplicationRead", 6014, [g](Plain* r) { g->SetGroupApplicationRead(r); }),
      Row<Value<NQV2KEVGroupInfoVector>>("GetJoinedCommunityList", 6014,
                                         [g](auto* r) { g->GetJoinedCommunityList(r); }),
      Row<Value<V2KEVString>>("CreateTopicInCommunity", 6014,
                              [g](auto* r) { g->CreateTopicInCommunity(kCommunity, V2KEVTopicInfo(), r); }),
      Row<Value<NQV2KEVTopicOperationResultVector>>(
          "DeleteTopicFromCommunity", 6014, [g](auto* r) { g->DeleteTopicFromCommunity(kCommunity, List({kTopic}), r); }),
      Row<Plain>("SetTopicInfo", 6014, [g, topic](Plain* r) { g->SetTopicInfo(topic, r); }),
      Row<Value<NQV2KEVTopicInfoResultVector>>("GetTopicInfoList", 6014,
                                               [g](auto* r) { g->GetTopicInfoList(kCommunity, {}, r); }),
  };
}

// Rows for three managers in one part: friendship, offline push and signaling. Inside this
// function One is a type, the recorder for a single friend's result, and hides the function One
// declared above, so message lists can't be built here with it.
std::vector<EveryCall> RelationCalls() {
  V2KEVManager* manager = V2KEVManager::GetInstance();
  V2KEVFriendshipManager* f = manager->GetFriendshipManager();
  V2KEVOfflinePushManager* p = manager->GetOfflinePushManager();
  V2KEVSignalingManager* s = manager->GetSignalingManager();
  V2KEVFriendInfo remark;
  remark.userID = "bob";
  // Marks the remark as the field to change, while userID says whose remark it is.
  remark.modifyFlag = V2KEV_FRIEND_INFO_MODIFY_FLAG_REMARK;
  V2KEVFriendSearchParam search;
  search.keywordList = List({"b"});
  V2KEVFriendAddApplication add;
  add.userID = "bob";
  V2KEVFriendApplication from_bob;
  // Stands for a request that came from bob. Accepting, refusing and deleting it each work on
  // their own copy, so the order of these rows doesn't matter to the record they pass.
  from_bob.userID = "bob";
  V2KEVSignalingInfo invitation;
  // The same made-up ID "x" is passed as a literal to Cancel, Accept, Reject and ModifyInvitation.
  // No row waits for Invite to supply a real one.
  invitation.inviteID = "x";
  using One = Value<V2KEVFriendOperationResult>;
  using Friends = Value<NQV2KEVFriendInfoVector>;
  return {
      Row<Friends>("GetFriendList", 6014, [f](Friends* r) { f->GetFriendList(r); }),
      Row<Value<NQV2KEVFriendInfoResultVector>>("GetFriendsInfo", 6014,
                                                [f](auto* r) { f->GetFriendsInfo(List({"bob"}), r); }),
      Row<Plain>("SetFriendInfo", 6014, [f, remark](Plain* r) { f->SetFriendInfo(remark, r); }),
      Row<Value<NQV2KEVFriendInfoResultVector>>("SearchFriends", 6014,
                                                [f, search](auto* r) { f->SearchFriends(search, r); }),
      Row<One>("AddFriend", 6014, [f, add](One* r) { f->AddFriend(add, r); }),
      Row<FriendResults>("DeleteFromFriendList", 6014,
                         [f](FriendResults* r) { f->DeleteFromFriendList(List({"bob"}), V2KEV_FRIEND_TYPE_BOTH, r); }),
      Row<Value<NQV2KEVFriendCheckResultVector>>(
          "CheckFriend", 6014, [f](auto* r) { f->CheckFriend(List({"bob"}), V2KEV_FRIEND_TYPE_BOTH, r); }),
      Row<Value<V2KEVFriendApplicationResult>>("GetFriendApplicationList", 6014,
                                               [f](auto* r) { f->GetFriendApplicationList(r); }),
      Row<One>("AcceptFriendApplication", 6014,
               [f, from_bob](One* r) { f->AcceptFriendApplication(from_bob, V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD, r); }),
      Row<One>("RefuseFriendApplication", 6014, [f, from_bob](One* r) { f->RefuseFriendApplication(from_bob, r); }),
      Row<Plain>("DeleteFriendApplication", 6014, [f, from_bob](Plain* r) { f->DeleteFriendApplication(from_bob, r); }),
      Row<Plain>("SetFriendApplicationRead", 6014, [f](Plain* r) { f->SetFriendApplicationRead(r); }),
      Row<FriendResults>("AddToBlackList", 6014, [f](FriendResults* r) { f->AddToBlackList(List({"bob"}), r); }),
      Row<FriendResults>("DeleteFromBlackList", 6014,
                         [f](FriendResults* r) { f->DeleteFromBlackList(List({"bob"}), r); }),
      Row<Friends>("GetBlackList", 6014, [f](Friends* r) { f->GetBlackList(r); }),
      Row<FriendResults>("CreateFriendGroup", 6014,
                         [f](FriendResults* r) { f->CreateFriendGroup("g", List({"bob"}), r); }),
      Row<Value<NQV2KEVFriendGroupVector>>("GetFriendGroupList", 6014,
                                           [f](auto* r) { f->GetFriendGroupList(NQV2KEVStringVector(), r); }),
      Row<Plain>("DeleteFriendGroup", 6014, [f](Plain* r) { f->DeleteFriendGroup(List({"g"}), r); }),
      Row<Plain>("RenameFriendGroup", 6014, [f](Plain* r) { f->RenameFriendGroup("g", "h", r); }),
      Row<FriendResults>("AddFriendsToFriendGroup", 6014,
                         [f](FriendResults* r) { f->AddFriendsToFriendGroup("g", List({"bob"}), r); }),
      Row<FriendResults>("DeleteFriendsFromFriendGroup", 6014,
                         [f](FriendResults* r) { f->DeleteFriendsFromFriendGroup("g", List({"bob"}), r); }),
      Row<Plain>("SetOfflinePushConfig", 6014,
                 [p](Plain* r) { p->SetOfflinePushConfig(V2KEVOfflinePushConfig(), r); }),
      Row<Plain>("DoBackground", 6014, [p](Plain* r) { p->DoBackground(0, r); }),
      Row<Plain>("DoForeground", 6014, [p](Plain* r) { p->DoForeground(r); }),
      Row<Plain>("Invite", 6014,
                 [s](Plain* r) { s->Invite("bob", "d", false, V2KEVOfflinePushInfo(), 0, r); }),
      Row<Plain>("InviteInGroup", 6014, [s](Plain* r) { s->InviteInGroup(kTeam, List({"bob"}), "d", false, 0, r); }),
      Row<Plain>("Cancel", 6014, [s](Plain* r) { s->Cancel("x", "d", r); }),
      Row<Plain>("Accept", 6014, [s](Plain* r) { s->Accept("x", "d", r); }),
      Row<Plain>("Reject", 6014, [s](Plain* r) { s->Reject("x", "d", r); }),
      Row<Plain>("AddInvitedSignaling", 6014, [s, invitation](Plain* r) { s->AddInvitedSignaling(invitation, r); }),
      Row<Plain>("ModifyInvitation", 6014, [s](Plain* r) { s->ModifyInvitation("x", "d", r); }),
  };
}

}  // namespace

// Puts the parts together anew on each call, so every caller gets its own rows. The managers are
// fetched again each time too.
std::vector<EveryCall> EveryCallTable() {
  std::vector<EveryCall> table;
  // The function names decay to pointers, and auto needs them all to have one type, so a new part
  // has to take no arguments and return the same vector. A part that isn't listed here is never
  // run.
  for (auto part : {ManagerCalls, MessageCalls, ConversationCalls, GroupCalls, RelationCalls}) {
    // The vector returned by part() lives until the inner loop ends, so its rows can be moved out
    // instead of copied along with all they captured.
    for (EveryCall& call : part()) table.push_back(std::move(call));
  }
  return table;
}

// Goes by the row's name, so renaming the "Logout" row would change its expected code from 0 to
// 6013.
int NotInitializedAnswer(const EveryCall& call) { return call.name == "Logout" ? 0 : 6013; }

// Prints what was heard and judges nothing: the codes are not compared with NotInitializedAnswer
// here, and the exit status is 0 even when an answer is missing. Whoever reads the output has to
// check it.
int RunEveryCallBeforeInit() {
  const std::vector<EveryCall> table = EveryCallTable();
  // Filled in table order, so answers[i] belongs to table[i]. The vector also keeps the recorders
  // alive until this function returns, past the wait and the printing.
  std::vector<std::shared_ptr<const ReportLog>> answers;
  // All calls are started before the first wait, so one that never answers doesn't keep the later
  // ones from being made.
  for (const EveryCall& call : table) answers.push_back(call.call());
  // True only once each recorder has heard something. If the wait gives up, the lines are printed
  // all the same, and a silent call stands out by calls=0.
  const bool answered = WaitFor([&] {
    for (const auto& answer : answers) {
      // Asks for at least one answer, not exactly one: a call that answers twice still ends the
      // wait and is then printed with calls=2.
      if (answer->calls() == 0) return false;
    }
    return true;
  });
  // Whatever else was queued has run too: a second answer would show now.
  if (answered) DrainMainQueue();
  for (size_t i = 0; i < table.size(); ++i) {
    // The name is a std::string and needs c_str() for %s, and the flag is turned into 0 or 1 so
    // that each line keeps the same plain format.
    std::printf("call %s calls=%d code=%d main_queue=%d\n", table[i].name.c_str(), answers[i]->calls(),
                answers[i]->code(), answers[i]->all_on_main_queue() ? 1 : 0);
  }
  // Marks the end of the list, so a reader can tell a complete run from one that stopped halfway.
  std::printf("done\n");
  // Output to a pipe is usually buffered in full, so without the flush the lines could stay in the
  // process until it exits, or be lost if it ends abnormally.
  std::fflush(stdout);
  return 0;
}

}  // namespace app_test
