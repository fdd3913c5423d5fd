// The facade index: every operation of im::IMEngine that answers through a
// callback posts itself to the logic thread, answers 6013 before Init and,
// where it needs a user, 6014 before a login, and otherwise reaches the
// module that serves it (whose stand-in answers 7012 until the module is
// installed). im_engine.h comes first: the public header compiles alone.
#include "core/engine/im_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "platform/base/platform_thread.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

// The module was reached: its stand-in answered (7012, or success for the
// stand-ins of the synchronisation queries).
constexpr int32_t kReachedModule = -1;

// Collects the result codes of many asynchronous calls under the name of each operation. Result
// hands out callbacks that all lead to Add, which runs on whatever thread the engine answers on;
// the test thread reads the outcome through Got and AllOnLogicThread. The callbacks hold a plain
// pointer to this object, so it must live until the last of them has run, which is why the tests
// flush the engine before they read.
class IndexAnswers {
 public:
  // |Results| are the values that follow the code and the text in an operation's callback. They
  // appear only in the return type and cannot be deduced from |name|, so each call spells them
  // out. Result<>() makes a callback that carries just the code and the text.
  template <typename... Results>
  im::IMResultCallback<Results...> Result(const std::string& name) {
    // |name| is copied into the callback, since the string built for the call is gone by the time
    // the answer comes. The result values stay unnamed and are dropped. Where they are taken by
    // value, as with a vector of unique_ptr, the callback owns them and they are destroyed when it
    // ends.
    return [this, name](int32_t code, const std::string&, Results...) { Add(name, code); };
  }
  // Gives back a copy made under the lock, so the caller can walk through it while further answers
  // are still being added.
  std::map<std::string, std::vector<int32_t>> Got() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }
  // True as well when nothing has been answered yet, so it means something only together with a
  // check that the answers are there, as ExpectAnswers makes.
  bool AllOnLogicThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_on_logic_;
  }

 private:
  void Add(const std::string& name, int32_t code) {
    // This asks for the name of the thread that runs the callback, so it has to happen here and
    // not in the test body. It touches no member and needs no lock.
    const bool on_logic = base::PlatformThread::GetName() == IMEngineImpl::kLogicThreadName;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Appending, not assigning, keeps a second answer visible: codes 6013 and 6013 for one name
      // give a vector of size 2, which ExpectAnswers rejects. The first answer creates the entry,
      // so a name in the map has at least one code.
      got_[name].push_back(code);
      // One answer from a wrong thread settles the flag for good: true, false, true in turn leaves
      // it false.
      all_on_logic_ = all_on_logic_ && on_logic;
    }
    // Called after the inner block has released |mutex_|. The mutex is not recursive, so a
    // condition that calls Got() from within this call would otherwise block itself.
    NotifyChanged();
  }

  // Guards |got_| and |all_on_logic_|, which the answering thread writes and the test thread
  // reads. It is mutable because the const readers lock it too.
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<int32_t>> got_;
  bool all_on_logic_ = true;
};

// Calls each operation of the index once, with a callback that records under the operation's own
// name. The arguments are mostly {}, which gives each parameter its empty or default value without
// naming its type; what counts here is who answers and with which code, not the result. Nothing is
// waited for, so the caller has to flush before it reads |answers|. The names must match the
// tables below letter for letter, because ExpectAnswers looks them up as strings.
void CallTheIndex(IMEngineImpl* engine, IndexAnswers* answers) {
  engine->GetFriendList(answers->Result<const std::vector<im::FriendInfo>&>("GetFriendList"));
  engine->GetFriendsInfo({}, answers->Result<const std::vector<im::FriendInfoGetResult>&>("GetFriendsInfo"));
  engine->SetFriendInfo({}, {}, answers->Result<>("SetFriendInfo"));
  engine->SearchFriends({}, answers->Result<const std::vector<im::FriendInfoGetResult>&>("SearchFriends"));
  engine->GetUsersInfo({}, {}, answers->Result<const std::vector<im::UserInfo>&>("GetUsersInfo"));
  engine->SetSelfInfo({}, answers->Result<>("SetSelfInfo"));
  engine->SubscribeUserInfo({}, answers->Result<>("SubscribeUserInfo"));
  engine->UnsubscribeUserInfo({}, answers->Result<>("UnsubscribeUserInfo"));
  // Adding a friend answers with one operation result, while deleting friends, which takes a list,
  // answers with a vector of them. RespondFriendApplication and DeleteFriendApplication differ in
  // the same way.
  engine->AddFriend({}, answers->Result<const im::FriendOperationResult&>("AddFriend"));
  engine->DeleteFriends({}, {}, answers->Result<const std::vector<im::FriendOperationResult>&>("DeleteFriends"));
  engine->CheckFriends({}, {}, answers->Result<const std::vector<im::FriendCheckResult>&>("CheckFriends"));
  // Here a number comes ahead of the list, so the callback has two result values. The order of the
  // types has to follow the operation's callback.
  engine->GetFriendApplicationList(
      answers->Result<uint64_t, const std::vector<im::FriendApplication>&>("GetFriendApplicationList"));
  engine->SetFriendApplicationListRead({}, answers->Result<>("SetFriendApplicationListRead"));
  engine->RespondFriendApplication({}, answers->Result<const im::FriendOperationResult&>("RespondFriendApplication"));
  engine->DeleteFriendApplication(
      {}, {}, answers->Result<const std::vector<im::FriendOperationResult>&>("DeleteFriendApplication"));
  engine->GetBlackList(answers->Result<const std::vector<im::FriendInfo>&>("GetBlackList"));
  engine->AddToBlackList({}, answers->Result<const std::vector<im::FriendOperationResult>&>("AddToBlackList"));
  engine->DeleteFromBlackList({},
                              answers->Result<const std::vector<im::FriendOperationResult>&>("DeleteFromBlackList"));
  engine->GetFriendGroups({}, answers->Result<const std::vector<im::FriendGroup>&>("GetFriendGroups"));
  engine->CreateFriendGroup({}, {},
                            answers->Result<const std::vector<im::FriendOperationResult>&>("CreateFriendGroup"));
  engine->DeleteFriendGroup({}, answers->Result<>("DeleteFriendGroup"));
  engine->RenameFriendGroup({}, {}, answers->Result<>("RenameFriendGroup"));
  engine->AddFriendsToFriendGroup(
      {}, {}, answers->Result<const std::vector<im::FriendOperationResult>&>("AddFriendsToFriendGroup"));
  engine->DeleteFriendsFromFriendGroup(
      {}, {}, answers->Result<const std::vector<im::FriendOperationResult>&>("DeleteFriendsFromFriendGroup"));
  engine->SetUserReceiveMessageOption({}, {}, answers->Result<>("SetUserReceiveMessageOption"));
  // The answer is a map keyed by string, not a list as in most of the queries around it.
  engine->GetUserReceiveMessageOption(
      {}, answers->Result<const std::map<std::string, im::MessageReceiveOption>&>("GetUserReceiveMessageOption"));
  engine->GetUserStatus({}, answers->Result<const std::vector<im::UserStatus>&>("GetUserStatus"));
  engine->SetSelfStatus({}, answers->Result<>("SetSelfStatus"));
  engine->SubscribeUserStatus({}, answers->Result<>("SubscribeUserStatus"));
  engine->UnsubscribeUserStatus({}, answers->Result<>("UnsubscribeUserStatus"));
  // Six default arguments go in, and the answer carries only the code and the text. The getter
  // below is the reverse: it takes nothing but the callback and hands back six values.
  engine->SetAllMessageReceiveOption({}, {}, {}, {}, {}, {}, answers->Result<>("SetAllMessageReceiveOption"));
  engine->GetAllMessageReceiveOption(
      answers->Result<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t>(
          "GetAllMessageReceiveOption"));
  engine->CreateGroup({}, {}, answers->Result<const std::string&>("CreateGroup"));
  engine->DeleteGroup({}, answers->Result<>("DeleteGroup"));
  // The callback carries a bool next to the code. IndexAnswers drops it, so this test says nothing
  // about its value.
  engine->JoinGroup({}, {}, answers->Result<bool>("JoinGroup"));
  engine->QuitGroup({}, answers->Result<>("QuitGroup"));
  engine->InviteGroupMembers({}, {}, {},
                             answers->Result<const std::vector<im::GroupMemberOperationResult>&>("InviteGroupMembers"));
  engine->DeleteGroupMembers({}, {}, {},
                             answers->Result<const std::vector<im::GroupMemberOperationResult>&>("DeleteGroupMembers"));
  engine->GetJoinedGroupList(answers->Result<const std::vector<im::GroupInfo>&>("GetJoinedGroupList"));
  engine->GetGroupsInfo({}, answers->Result<const std::vector<im::GroupInfoGetResult>&>("GetGroupsInfo"));
  engine->SearchGroups({}, answers->Result<const std::vector<im::GroupInfo>&>("SearchGroups"));
  engine->SetGroupInfo({}, answers->Result<>("SetGroupInfo"));
  engine->MarkGroupMemberList({}, {}, {}, {}, answers->Result<>("MarkGroupMemberList"));
  engine->SetGroupOwner({}, {}, answers->Result<>("SetGroupOwner"));
  engine->GetGroupMemberList({}, {}, {},
                             answers->Result<uint64_t, const std::vector<im::GroupMemberInfo>&>("GetGroupMemberList"));
  engine->GetGroupMembersInfo({}, {}, answers->Result<const std::vector<im::GroupMemberInfo>&>("GetGroupMembersInfo"));
  engine->SetGroupMemberInfo({}, answers->Result<>("SetGroupMemberInfo"));
  // The type contains commas within its own angle brackets, yet it is a single result value: a map
  // from a string to a list of members.
  engine->SearchGroupMembers(
      {}, answers->Result<const std::map<std::string, std::vector<im::GroupMemberInfo>>&>("SearchGroupMembers"));
  engine->GetGroupOnlineMemberCount({}, answers->Result<uint32_t>("GetGroupOnlineMemberCount"));
  // Two numbers precede the list here, where GetFriendApplicationList has one.
  engine->GetGroupApplicationList(
      answers->Result<uint64_t, uint64_t, const std::vector<im::GroupApplication>&>("GetGroupApplicationList"));
  engine->SetGroupApplicationListRead({}, answers->Result<>("SetGroupApplicationListRead"));
  engine->ResponseGroupApplication({}, answers->Result<>("ResponseGroupApplication"));
  engine->InitGroupAttributes({}, {}, answers->Result<>("InitGroupAttributes"));
  engine->UpdateGroupAttributes({}, {}, answers->Result<>("UpdateGroupAttributes"));
  engine->DeleteGroupAttributes({}, {}, answers->Result<>("DeleteGroupAttributes"));
  engine->GetGroupAttributes({}, {}, answers->Result<const std::map<std::string, std::string>&>("GetGroupAttributes"));
  engine->GetJoinedCommunityList(answers->Result<const std::vector<im::GroupInfo>&>("GetJoinedCommunityList"));
  engine->CreateGroupTopic({}, answers->Result<const std::string&>("CreateGroupTopic"));
  engine->DeleteGroupTopic({}, {},
                           answers->Result<const std::vector<im::GroupTopicOperationResult>&>("DeleteGroupTopic"));
  engine->SetGroupTopicInfo({}, answers->Result<>("SetGroupTopicInfo"));
  engine->GetGroupTopics({}, {}, answers->Result<const std::vector<im::GroupTopicInfo>&>("GetGroupTopics"));
  // Setting, reading, increasing and decreasing counters all answer with a map of 64-bit values.
  // Deleting them answers with the code and the text alone.
  engine->SetGroupCounters({}, {}, answers->Result<const std::map<std::string, int64_t>&>("SetGroupCounters"));
  engine->GetGroupCounters({}, {}, answers->Result<const std::map<std::string, int64_t>&>("GetGroupCounters"));
  engine->IncreaseGroupCounters({}, {},
                                answers->Result<const std::map<std::string, int64_t>&>("IncreaseGroupCounters"));
  engine->DecreaseGroupCounters({}, {},
                                answers->Result<const std::map<std::string, int64_t>&>("DecreaseGroupCounters"));
  engine->DeleteGroupCounters({}, {}, answers->Result<>("DeleteGroupCounters"));
  engine->BanGroupMembers({}, {}, {}, {},
                          answers->Result<const std::vector<im::GroupMemberOperationResult>&>("BanGroupMembers"));
  // The conversations arrive by value as unique_ptr, so the callback becomes their owner and frees
  // them when it returns. A const reference, as used for the friend and group lists, would leave
  // them with the engine.
  engine->GetConversationList(
      {}, answers->Result<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool>("GetConversationList"));
  engine->GetConversationInfoList(
      {}, answers->Result<std::vector<std::unique_ptr<im::Conversation>>>("GetConversationInfoList"));
  // One conversation by itself, again handed over with its ownership. IndexAnswers keeps only the
  // code; whether the pointer is set in a refusal is checked in the test
  // ConversationRefusalsBeforeInitCarryUsableValues.
  engine->GetConversationInfo({}, answers->Result<std::unique_ptr<im::Conversation>>("GetConversationInfo"));
  // The second argument is a null pointer, so the call comes without a draft. It must still be
  // answered like the others.
  engine->SetDraftMessage({}, nullptr, answers->Result<>("SetDraftMessage"));
  engine->PinConversation({}, {}, answers->Result<>("PinConversation"));
  engine->DeleteConversationList(
      {}, {}, answers->Result<const std::vector<im::ConversationOperationResult>&>("DeleteConversationList"));
  // The filter comes back along with the count. Which filter a refusal carries is checked
  // separately in the first test below.
  engine->GetUnreadMessageCount({},
                                answers->Result<const im::ConversationListFilter&, uint64_t>("GetUnreadMessageCount"));
  engine->SetQormSaveRegionForConversation({}, {}, answers->Result<>("SetQormSaveRegionForConversation"));
  engine->ClearAllUnreadMessage({}, {}, answers->Result<>("ClearAllUnreadMessage"));
  engine->MarkConversation({}, {}, {},
                           answers->Result<const std::vector<im::ConversationOperationResult>&>("MarkConversation"));
  engine->SetConversationCustomData(
      {}, {}, answers->Result<const std::vector<im::ConversationOperationResult>&>("SetConversationCustomData"));
  engine->CreateConversationGroup(
      {}, {}, answers->Result<const std::vector<im::ConversationOperationResult>&>("CreateConversationGroup"));
  engine->GetConversationGroupList(answers->Result<const std::vector<std::string>&>("GetConversationGroupList"));
  engine->DeleteConversationGroup({}, answers->Result<>("DeleteConversationGroup"));
  engine->RenameConversationGroup({}, {}, answers->Result<>("RenameConversationGroup"));
  engine->AddConversationsToGroup(
      {}, {}, answers->Result<const std::vector<im::ConversationOperationResult>&>("AddConversationsToGroup"));
  engine->DeleteConversationsFromGroup(
      {}, {}, answers->Result<const std::vector<im::ConversationOperationResult>&>("DeleteConversationsFromGroup"));
  engine->SetConversationGroupOrderData({}, answers->Result<>("SetConversationGroupOrderData"));
  engine->GetConversationGroupOrderData(answers->Result<const std::string&>("GetConversationGroupOrderData"));
  engine->RevokeMessage({}, {}, answers->Result<>("RevokeMessage"));
  // A real, default-built message is passed, as {} would give a null pointer. The same holds for
  // the other operations below that take a message. The edited message comes back by value, with
  // its ownership.
  engine->ModifyMessage(std::make_unique<im::Message>(),
                        answers->Result<std::unique_ptr<im::Message>>("ModifyMessage"));
  engine->SetC2CMessageRead({}, {}, answers->Result<>("SetC2CMessageRead"));
  engine->SetGroupMessageRead({}, {}, answers->Result<>("SetGroupMessageRead"));
  engine->GetC2CHistoryMessageList(
      {}, {}, answers->Result<std::vector<std::unique_ptr<im::Message>>>("GetC2CHistoryMessageList"));
  engine->GetGroupHistoryMessageList(
      {}, {}, answers->Result<std::vector<std::unique_ptr<im::Message>>>("GetGroupHistoryMessageList"));
  engine->QueryLocalMessageByMessageKey(
      {}, answers->Result<std::vector<std::unique_ptr<im::Message>>>("QueryLocalMessageByMessageKey"));
  engine->QueryLocalMessageByMessageID(
      {}, answers->Result<std::vector<std::unique_ptr<im::Message>>>("QueryLocalMessageByMessageID"));
  // The one operation that the first table expects to reach its module even before Init; its two
  // neighbours, by key and by ID, are refused with 6013 at that point.
  engine->QueryLocalMessageByMessageLocator(
      {}, answers->Result<std::vector<std::unique_ptr<im::Message>>>("QueryLocalMessageByMessageLocator"));
  engine->SearchLocalMessage(
      {}, answers->Result<uint32_t, const std::vector<im::MessageSearchResultItem>&>("SearchLocalMessage"));
  // Three result values: a number, a string and the list of hits. SearchLocalMessage has no
  // string.
  engine->SearchCloudMessage(
      {}, answers->Result<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&>(
              "SearchCloudMessage"));
  engine->UpdateLocalMessageContent(std::make_unique<im::Message>(), answers->Result<>("UpdateLocalMessageContent"));
  engine->DeleteLocalMessage({}, answers->Result<>("DeleteLocalMessage"));
  engine->DeleteCloudMessageList({}, answers->Result<>("DeleteCloudMessageList"));
  engine->ClearLocalHistoryMessage({}, {}, {}, answers->Result<>("ClearLocalHistoryMessage"));
  engine->ClearC2CCloudMessage({}, answers->Result<>("ClearC2CCloudMessage"));
  engine->ClearGroupCloudMessage({}, answers->Result<>("ClearGroupCloudMessage"));
  engine->DownloadRelayMessageList(
      std::make_unique<im::Message>(),
      answers->Result<std::vector<std::unique_ptr<im::Message>>>("DownloadRelayMessageList"));
  engine->SendMessageReceipts({}, answers->Result<>("SendMessageReceipts"));
  engine->GetGroupMessageReceipts(
      {}, answers->Result<const std::vector<im::GroupMessageReceiptInfo>&>("GetGroupMessageReceipts"));
  engine->GetGroupMessageReadMembers(std::make_unique<im::Message>(), {}, {}, {},
                                     answers->Result<const im::GroupMessageReadMembers&>("GetGroupMessageReadMembers"));
  engine->SetMessageExtensions(
      std::make_unique<im::Message>(), {},
      answers->Result<const std::vector<im::MessageExtensionResultItem>&>("SetMessageExtensions"));
  // Reading the extensions is expected to get through without a login, while setting and deleting
  // them is refused with 6014. The second table keeps the three apart for that reason.
  engine->GetMessageExtensions(std::make_unique<im::Message>(),
                               answers->Result<const std::vector<im::MessageExtensionItem>&>("GetMessageExtensions"));
  engine->DeleteMessageExtensions(
      std::make_unique<im::Message>(), {},
      answers->Result<const std::vector<im::MessageExtensionResultItem>&>("DeleteMessageExtensions"));
  engine->AddMessageReaction(std::make_unique<im::Message>(), {}, answers->Result<>("AddMessageReaction"));
  engine->RemoveMessageReaction(std::make_unique<im::Message>(), {}, answers->Result<>("RemoveMessageReaction"));
  engine->GetMessageReactions(
      {}, {}, answers->Result<const std::vector<im::MessageReactionResultItem>&>("GetMessageReactions"));
  // The callback has three result values here, a list, a number and a bool, where
  // GetMessageReactions above has the list alone.
  engine->GetMessageReactionUserList(
      std::make_unique<im::Message>(), {}, {}, {},
      answers->Result<const std::vector<im::UserInfo>&, uint32_t, bool>("GetMessageReactionUserList"));
  engine->TranslateText({}, {}, {}, answers->Result<const std::map<std::string, std::string>&>("TranslateText"));
  engine->ConvertVoiceToText({}, {}, answers->Result<const std::string&>("ConvertVoiceToText"));
  // The literal false stands third here and fourth in InviteInGroup, since the two take their
  // arguments in a different order. Both end with 0 before the callback.
  engine->Invite({}, {}, false, {}, 0, answers->Result<>("Invite"));
  engine->InviteInGroup({}, {}, {}, false, 0, answers->Result<>("InviteInGroup"));
  engine->Cancel({}, {}, answers->Result<>("Cancel"));
  engine->Accept({}, {}, answers->Result<>("Accept"));
  engine->Reject({}, {}, answers->Result<>("Reject"));
  engine->AddInvitedSignaling({}, answers->Result<>("AddInvitedSignaling"));
  engine->ModifyInvitation({}, {}, answers->Result<>("ModifyInvitation"));
  // An operation added to this function needs a line in both tables below as well. Without it the
  // number of names no longer matches and ExpectAnswers fails.
  engine->SendHalvoCustomData({}, answers->Result<const std::string&>("SendHalvoCustomData"));
}

// Compares the recorded answers with a table of names and codes, in both directions. The sizes
// show a recorded name that the table lacks, and the loop shows a table name that was never
// answered. The ASSERT lines leave only this function, not the test that called it, so a failure
// in the first table still lets the second round run.
void ExpectAnswers(const IndexAnswers& answers, const std::vector<std::pair<std::string, int32_t>>& expected) {
  // One copy serves all the checks, so the size, the lookups and the codes belong to the same
  // moment.
  const std::map<std::string, std::vector<int32_t>> got = answers.Got();
  // The map holds each name once. A name left out of the table, or written into it twice, makes
  // the two sizes differ even though every lookup below might succeed.
  EXPECT_EQ(got.size(), expected.size());
  for (const auto& [name, code] : expected) {
    // The checks in the loop are the same lines for each operation, so the trace is what tells
    // which name a failure is about.
    SCOPED_TRACE(name);
    auto it = got.find(name);
    // Has to stop here on failure, because the next line reads through |it|, which must not be the
    // end of the map.
    ASSERT_NE(it, got.end());
    // An entry is created together with its first code, so a size other than 1 can only be a
    // larger one. The size is settled before the code at index 0 is compared.
    ASSERT_EQ(it->second.size(), 1u) << "answered more than once";
    if (code == kReachedModule) {
      EXPECT_NE(it->second[0], 6013);
      EXPECT_NE(it->second[0], 6014);
    } else {
      EXPECT_EQ(it->second[0], code);
    }
  }
  // Looked at once for the whole round. A failure here does not name the operation, since the flag
  // is shared by all of them.
  EXPECT_TRUE(answers.AllOnLogicThread());
}

// The refusals before Init carry values a caller can use at once: an empty
// conversation (not none) and a default filter (not the one asked about).
TEST(FacadeIndexTest, ConversationRefusalsBeforeInitCarryUsableValues) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  // The engine is shared between the tests of the process, so one that left it initialised would
  // change the codes expected here. The check ends the test at once with that cause, not with a
  // row of wrong codes.
  ASSERT_FALSE(engine->IsInited());
  // The starting values are ones the test does not accept: if the callback never ran, -1 would
  // differ from 6013 and false would fail the check for a conversation.
  int32_t info_code = -1;
  bool has_conversation = false;
  engine->GetConversationInfo(im::ConversationKey(1, "bob"),
                              [&](int32_t code, const std::string&, std::unique_ptr<im::Conversation> conversation) {
                                // The pointer has to be examined inside the callback. The
                                // conversation belongs to the parameter and is gone once the
                                // callback returns, so only the yes or no is kept.
                                info_code = code;
                                has_conversation = conversation != nullptr;
                              });
  // The question is given values of its own, 2 and 9, so that an echo of it can be told from a
  // default filter.
  im::ConversationListFilter asked;
  asked.conversation_type = 2;
  asked.count = 9;
  int32_t count_code = -1;
  // Starts as a copy of the question, not as a default filter. If the callback never ran, or the
  // engine sent the question back, |answered| would hold 2 and 9 and the comparison with the
  // defaults would show it.
  im::ConversationListFilter answered = asked;
  engine->GetUnreadMessageCount(
      asked, [&](int32_t code, const std::string&, const im::ConversationListFilter& filter, uint64_t) {
        count_code = code;
        answered = filter;
      });
  // Both callbacks write to local variables through references, and they do so on the logic
  // thread. The flush lets them run before those variables are read and before the test ends.
  ASSERT_TRUE(shared->Flush());
  EXPECT_EQ(info_code, 6013);
  EXPECT_TRUE(has_conversation);
  EXPECT_EQ(count_code, 6013);
  // The expected values come from a newly built filter and not from literals, so they follow the
  // struct if its defaults change.
  EXPECT_EQ(answered.conversation_type, im::ConversationListFilter().conversation_type);
  EXPECT_EQ(answered.count, im::ConversationListFilter().count);
}

// Runs the same index twice on one engine: first uninitialised, then initialised with nobody
// logged in. The two tables differ by what each state refuses. No login takes place, so the
// operations that need a user are never seen past their 6014.
TEST(FacadeIndexTest, EveryOperationChecksTheEngineAndAnswersOnceOnTheLogicThread) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  ASSERT_FALSE(engine->IsInited());

  IndexAnswers before;
  CallTheIndex(engine, &before);
  // The calls of the first round must be answered before InitEngine below. One still waiting in
  // the queue would meet an initialised engine and answer 6014 where the table says 6013.
  ASSERT_TRUE(shared->Flush());
  // Everything is refused with 6013 except QueryLocalMessageByMessageLocator, which reaches its
  // module in this state too. The order of the lines is free, as ExpectAnswers looks each name up;
  // they follow CallTheIndex to make the two easy to compare.
  ExpectAnswers(before, {{"GetFriendList", 6013},
                         {"GetFriendsInfo", 6013},
                         {"SetFriendInfo", 6013},
                         {"SearchFriends", 6013},
                         {"GetUsersInfo", 6013},
                         {"SetSelfInfo", 6013},
                         {"SubscribeUserInfo", 6013},
                         {"UnsubscribeUserInfo", 6013},
                         {"AddFriend", 6013},
                         {"DeleteFriends", 6013},
                         {"CheckFriends", 6013},
                         {"GetFriendApplicationList", 6013},
                         {"SetFriendApplicationListRead", 6013},
                         {"RespondFriendApplication", 6013},
                         {"DeleteFriendApplication", 6013},
                         {"GetBlackList", 6013},
                         {"AddToBlackList", 6013},
                         {"DeleteFromBlackList", 6013},
                         {"GetFriendGroups", 6013},
                         {"CreateFriendGroup", 6013},
                         {"DeleteFriendGroup", 6013},
                         {"RenameFriendGroup", 6013},
                         {"AddFriendsToFriendGroup", 6013},
                         {"DeleteFriendsFromFriendGroup", 6013},
                         {"SetUserReceiveMessageOption", 6013},
                         {"GetUserReceiveMessageOption", 6013},
                         {"GetUserStatus", 6013},
                         {"SetSelfStatus", 6013},
                         {"SubscribeUserStatus", 6013},
                         {"UnsubscribeUserStatus", 6013},
                         {"SetAllMessageReceiveOption", 6013},
                         {"GetAllMessageReceiveOption", 6013},
                         {"CreateGroup", 6013},
                         {"DeleteGroup", 6013},
                         {"JoinGroup", 6013},
                         {"QuitGroup", 6013},
                         {"InviteGroupMembers", 6013},
                         {"DeleteGroupMembers", 6013},
                         {"GetJoinedGroupList", 6013},
                         {"GetGroupsInfo", 6013},
                         {"SearchGroups", 6013},
                         {"SetGroupInfo", 6013},
                         {"MarkGroupMemberList", 6013},
                         {"SetGroupOwner", 6013},
                         {"GetGroupMemberList", 6013},
                         {"GetGroupMembersInfo", 6013},
                         {"SetGroupMemberInfo", 6013},
                         {"SearchGroupMembers", 6013},
                         {"GetGroupOnlineMemberCount", 6013},
                         {"GetGroupApplicationList", 6013},
                         {"SetGroupApplicationListRead", 6013},
                         {"ResponseGroupApplication", 6013},
                         {"InitGroupAttributes", 6013},
                         {"UpdateGroupAttributes", 6013},
                         {"DeleteGroupAttributes", 6013},
                         {"GetGroupAttributes", 6013},
                         {"GetJoinedCommunityList", 6013},
                         {"CreateGroupTopic", 6013},
                         {"DeleteGroupTopic", 6013},
                         {"SetGroupTopicInfo", 6013},
                         {"GetGroupTopics", 6013},
                         {"SetGroupCounters", 6013},
                         {"GetGroupCounters", 6013},
                         {"IncreaseGroupCounters", 6013},
                         {"DecreaseGroupCounters", 6013},
                         {"DeleteGroupCounters", 6013},
                         {"BanGroupMembers", 6013},
                         {"GetConversationList", 6013},
                         {"GetConversationInfoList", 6013},
                         {"GetConversationInfo", 6013},
                         {"SetDraftMessage", 6013},
                         {"PinConversation", 6013},
                         {"DeleteConversationList", 6013},
                         {"GetUnreadMessageCount", 6013},
                         {"SetQormSaveRegionForConversation", 6013},
                         {"ClearAllUnreadMessage", 6013},
                         {"MarkConversation", 6013},
                         {"SetConversationCustomData", 6013},
                         {"CreateConversationGroup", 6013},
                         {"GetConversationGroupList", 6013},
                         {"DeleteConversationGroup", 6013},
                         {"RenameConversationGroup", 6013},
                         {"AddConversationsToGroup", 6013},
                         {"DeleteConversationsFromGroup", 6013},
                         {"SetConversationGroupOrderData", 6013},
                         {"GetConversationGroupOrderData", 6013},
                         {"RevokeMessage", 6013},
                         {"ModifyMessage", 6013},
                         {"SetC2CMessageRead", 6013},
                         {"SetGroupMessageRead", 6013},
                         {"GetC2CHistoryMessageList", 6013},
                         {"GetGroupHistoryMessageList", 6013},
                         {"QueryLocalMessageByMessageKey", 6013},
                         {"QueryLocalMessageByMessageID", 6013},
                         {"QueryLocalMessageByMessageLocator", kReachedModule},
                         {"SearchLocalMessage", 6013},
                         {"SearchCloudMessage", 6013},
                         {"UpdateLocalMessageContent", 6013},
                         {"DeleteLocalMessage", 6013},
                         {"DeleteCloudMessageList", 6013},
                         {"ClearLocalHistoryMessage", 6013},
                         {"ClearC2CCloudMessage", 6013},
                         {"ClearGroupCloudMessage", 6013},
                         {"DownloadRelayMessageList", 6013},
                         {"SendMessageReceipts", 6013},
                         {"GetGroupMessageReceipts", 6013},
                         {"GetGroupMessageReadMembers", 6013},
                         {"SetMessageExtensions", 6013},
                         {"GetMessageExtensions", 6013},
                         {"DeleteMessageExtensions", 6013},
                         {"AddMessageReaction", 6013},
                         {"RemoveMessageReaction", 6013},
                         {"GetMessageReactions", 6013},
                         {"GetMessageReactionUserList", 6013},
                         {"TranslateText", 6013},
                         {"ConvertVoiceToText", 6013},
                         {"Invite", 6013},
                         {"InviteInGroup", 6013},
                         {"Cancel", 6013},
                         {"Accept", 6013},
                         {"Reject", 6013},
                         {"AddInvitedSignaling", 6013},
                         {"ModifyInvitation", 6013},
                         {"SendHalvoCustomData", 6013}});

  // From here the check for Init passes, and the check for a user is the one that decides.
  shared->InitEngine();
  // A new recorder for the second round. With the first one, each name would hold two codes, 6013
  // and then the new one, and the check for a single answer would fail.
  IndexAnswers after;
  CallTheIndex(engine, &after);
  ASSERT_TRUE(shared->Flush());
  // Twelve operations get past the login check here: the conversation list, the two conversation
  // info queries, the unread count, the two history lists, the three local lookups, the two
  // searches and GetMessageExtensions. All are reads. The operations that change something are
  // refused with 6014, and so are the friend and group queries.
  ExpectAnswers(after, {{"GetFriendList", 6014},
                        {"GetFriendsInfo", 6014},
                        {"SetFriendInfo", 6014},
                        {"SearchFriends", 6014},
                        {"GetUsersInfo", 6014},
                        {"SetSelfInfo", 6014},
                        {"SubscribeUserInfo", 6014},
                        {"UnsubscribeUserInfo", 6014},
                        {"AddFriend", 6014},
                        {"DeleteFriends", 6014},
                        {"CheckFriends", 6014},
                        {"GetFriendApplicationList", 6014},
                        {"SetFriendApplicationListRead", 6014},
                        {"RespondFriendApplication", 6014},
                        {"DeleteFriendApplication", 6014},
                        {"GetBlackList", 6014},
                        {"AddToBlackList", 6014},
                        {"DeleteFromBlackList", 6014},
                        {"GetFriendGroups", 6014},
                        {"CreateFriendGroup", 6014},
                        {"DeleteFriendGroup", 6014},
                        {"RenameFriendGroup", 6014},
                        {"AddFriendsToFriendGroup", 6014},
                        {"DeleteFriendsFromFriendGroup", 6014},
                        {"SetUserReceiveMessageOption", 6014},
                        {"GetUserReceiveMessageOption", 6014},
                        {"GetUserStatus", 6014},
                        {"SetSelfStatus", 6014},
                        {"SubscribeUserStatus", 6014},
                        {"UnsubscribeUserStatus", 6014},
                        {"SetAllMessageReceiveOption", 6014},
                        {"GetAllMessageReceiveOption", 6014},
                        {"CreateGroup", 6014},
                        {"DeleteGroup", 6014},
                        {"JoinGroup", 6014},
                        {"QuitGroup", 6014},
                        {"InviteGroupMembers", 6014},
                        {"DeleteGroupMembers", 6014},
                        {"GetJoinedGroupList", 6014},
                        {"GetGroupsInfo", 6014},
                        {"SearchGroups", 6014},
                        {"SetGroupInfo", 6014},
                        {"MarkGroupMemberList", 6014},
                        {"SetGroupOwner", 6014},
                        {"GetGroupMemberList", 6014},
                        {"GetGroupMembersInfo", 6014},
                        {"SetGroupMemberInfo", 6014},
                        {"SearchGroupMembers", 6014},
                        {"GetGroupOnlineMemberCount", 6014},
                        {"GetGroupApplicationList", 6014},
                        {"SetGroupApplicationListRead", 6014},
                        {"ResponseGroupApplication", 6014},
                        {"InitGroupAttributes", 6014},
                        {"UpdateGroupAttributes", 6014},
                        {"DeleteGroupAttributes", 6014},
                        {"GetGroupAttributes", 6014},
                        {"GetJoinedCommunityList", 6014},
                        {"CreateGroupTopic", 6014},
                        {"DeleteGroupTopic", 6014},
                        {"SetGroupTopicInfo", 6014},
                        {"GetGroupTopics", 6014},
                        {"SetGroupCounters", 6014},
                        {"GetGroupCounters", 6014},
                        {"IncreaseGroupCounters", 6014},
                        {"DecreaseGroupCounters", 6014},
                        {"DeleteGroupCounters", 6014},
                        {"BanGroupMembers", 6014},
                        {"GetConversationList", kReachedModule},
                        {"GetConversationInfoList", kReachedModule},
                        {"GetConversationInfo", kReachedModule},
                        {"SetDraftMessage", 6014},
                        {"PinConversation", 6014},
                        {"DeleteConversationList", 6014},
                        {"GetUnreadMessageCount", kReachedModule},
                        {"SetQormSaveRegionForConversation", 6014},
                        {"ClearAllUnreadMessage", 6014},
                        {"MarkConversation", 6014},
                        {"SetConversationCustomData", 6014},
                        {"CreateConversationGroup", 6014},
                        {"GetConversationGroupList", 6014},
                        {"DeleteConversationGroup", 6014},
                        {"RenameConversationGroup", 6014},
                        {"AddConversationsToGroup", 6014},
                        {"DeleteConversationsFromGroup", 6014},
                        {"SetConversationGroupOrderData", 6014},
                        {"GetConversationGroupOrderData", 6014},
                        {"RevokeMessage", 6014},
                        {"ModifyMessage", 6014},
                        {"SetC2CMessageRead", 6014},
                        {"SetGroupMessageRead", 6014},
                        {"GetC2CHistoryMessageList", kReachedModule},
                        {"GetGroupHistoryMessageList", kReachedModule},
                        {"QueryLocalMessageByMessageKey", kReachedModule},
                        {"QueryLocalMessageByMessageID", kReachedModule},
                        {"QueryLocalMessageByMessageLocator", kReachedModule},
                        {"SearchLocalMessage", kReachedModule},
                        {"SearchCloudMessage", kReachedModule},
                        {"UpdateLocalMessageContent", 6014},
                        {"DeleteLocalMessage", 6014},
                        {"DeleteCloudMessageList", 6014},
                        {"ClearLocalHistoryMessage", 6014},
                        {"ClearC2CCloudMessage", 6014},
                        {"ClearGroupCloudMessage", 6014},
                        {"DownloadRelayMessageList", 6014},
                        {"SendMessageReceipts", 6014},
                        {"GetGroupMessageReceipts", 6014},
                        {"GetGroupMessageReadMembers", 6014},
                        {"SetMessageExtensions", 6014},
                        {"GetMessageExtensions", kReachedModule},
                        {"DeleteMessageExtensions", 6014},
                        {"AddMessageReaction", 6014},
                        {"RemoveMessageReaction", 6014},
                        {"GetMessageReactions", 6014},
                        {"GetMessageReactionUserList", 6014},
                        {"TranslateText", 6014},
                        {"ConvertVoiceToText", 6014},
                        {"Invite", 6014},
                        {"InviteInGroup", 6014},
                        {"Cancel", 6014},
                        {"Accept", 6014},
                        {"Reject", 6014},
                        {"AddInvitedSignaling", 6014},
                        {"ModifyInvitation", 6014},
                        {"SendHalvoCustomData", 6014}});
  // The read states answer at once, on the calling thread.
  EXPECT_FALSE(engine->IsMessageSelfRead(im::MessageKey()));
  // The result is the return value and not a callback, so these two operations have no place in
  // CallTheIndex or its tables, and no flush is needed before the check.
  EXPECT_FALSE(engine->IsMessagePeerRead(im::MessageKey()));
  // Puts the shared engine back into the state that both tests in this file require at their
  // start. |after| is still alive at this point, so an answer given during the shutdown would find
  // its recorder.
  shared->UninitEngine();
}

}  // namespace
}  // namespace engine_test
