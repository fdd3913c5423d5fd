// The message manager's operations on existing messages against the local
// test service, as an app sees them: history pages, lookups by ID, revoke,
// delete and clear, local inserts, modification with a conflict, read marks,
// read receipts with the peer, and translation. Every answer arrives once,
// on the main queue.
#include <algorithm>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

constexpr int kModifyConflict = 8006;

// Waits for the one answer of |callback| and expects success on the main
// queue.
bool OperationsSucceeded(const ReportLog& callback) {
  if (!callback.Wait()) return false;
  EXPECT_EQ(callback.calls(), 1);
  EXPECT_EQ(callback.code(), 0) << callback.desc();
  EXPECT_TRUE(callback.all_on_main_queue());
  return callback.code() == 0;
}

std::string OperationsFirstText(const V2KEVMessage& message) {
  if (message.elemList.Empty() || message.elemList[0]->elemType != V2KEV_ELEM_TYPE_TEXT) return "-";
  return Text(static_cast<const V2KEVTextElem*>(message.elemList[0])->text);
}

std::vector<std::string> MessageTexts(const NQV2KEVMessageVector& list) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < list.Size(); ++i) texts.push_back(OperationsFirstText(list[i]));
  return texts;
}

class MessageOperationsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    messages_->AddAdvancedMsgListener(&events_);
    conversations_->AddConversationListener(&conversation_events_);
    ASSERT_TRUE(Init());
    BeforeLogIn();
    ASSERT_TRUE(LogIn("alice"));
    ASSERT_TRUE(WaitFor([&] { return conversation_events_.Saw("sync_finish"); }));
  }

  virtual void BeforeLogIn() {}

  // Sends |text| and answers the sent message (status 2).
  V2KEVMessage Send(const std::string& text, const std::string& user, const std::string& group = "",
                    bool receipt = false) {
    V2KEVMessage message = messages_->CreateTextMessage(text.c_str());
    message.needReadReceipt = receipt;
    RecordingSendCallback sent;
    messages_->SendMessage(message, user.c_str(), group.c_str(), V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(),
                           &sent);
    EXPECT_TRUE(OperationsSucceeded(sent)) << text;
    return sent.message();
  }

  NQV2KEVMessageVector History(int32_t type, uint32_t count, V2KEVMessage* last = nullptr) {
    V2KEVMessageListGetOption option;
    option.userID = "bob";
    option.getType = type;
    option.count = count;
    option.lastMsg = last;
    RecordingValueCallback<NQV2KEVMessageVector> page;
    messages_->GetHistoryMessageList(option, &page);
    EXPECT_TRUE(OperationsSucceeded(page));
    return page.value();
  }

  NQV2KEVMessageVector Find(const NQV2KEVStringVector& ids) {
    RecordingValueCallback<NQV2KEVMessageVector> found;
    messages_->FindMessages(ids, &found);
    EXPECT_TRUE(OperationsSucceeded(found));
    return found.value();
  }

  int32_t Unread(const std::string& conversation) {
    RecordingValueCallback<V2KEVConversation> got;
    conversations_->GetConversation(conversation.c_str(), &got);
    EXPECT_TRUE(OperationsSucceeded(got)) << conversation;
    return got.value().unreadCount;
  }

  AdvancedRecorder events_{"advanced"};
  ConversationRecorder conversation_events_;
};

TEST_F(MessageOperationsTest, HistoryLookupsRevokeDeleteClearAndLocalInserts) {
  const V2KEVMessage one = Send("one", "bob");
  const V2KEVMessage two = Send("two", "bob");
  V2KEVMessage three = Send("three", "bob");

  // Local pages, newest first, continued from a message; the cloud holds all.
  NQV2KEVMessageVector newest = History(V2KEV_GET_LOCAL_OLDER_MSG, 2);
  EXPECT_EQ(MessageTexts(newest), (std::vector<std::string>{"three", "two"}));
  ASSERT_EQ(newest.Size(), 2u);
  EXPECT_EQ(MessageTexts(History(V2KEV_GET_LOCAL_OLDER_MSG, 2, &newest[1])), (std::vector<std::string>{"one"}));
  EXPECT_EQ(MessageTexts(History(V2KEV_GET_CLOUD_OLDER_MSG, 10)), (std::vector<std::string>{"three", "two", "one"}));

  // Lookups by ID: unknown IDs are simply missing.
  std::vector<std::string> found_ids;
  const NQV2KEVMessageVector found = Find(List({Text(one.msgID).c_str(), "0-0-0", Text(three.msgID).c_str()}));
  for (size_t i = 0; i < found.Size(); ++i) found_ids.push_back(Text(found[i].msgID));
  std::sort(found_ids.begin(), found_ids.end());
  std::vector<std::string> expected = {Text(one.msgID), Text(three.msgID)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found_ids, expected);
  EXPECT_TRUE(Find(List({"0-0-0"})).Empty());

  // A revoke is keyed by the message, not by its msgID.
  V2KEVMessage renamed = three;
  renamed.msgID = "0-0-0";
  RecordingCallback revoked;
  messages_->RevokeMessage(renamed, &revoked);
  ASSERT_TRUE(OperationsSucceeded(revoked));
  const NQV2KEVMessageVector after_revoke = Find(List({Text(three.msgID).c_str()}));
  ASSERT_EQ(after_revoke.Size(), 1u);
  EXPECT_EQ(after_revoke[0].status, V2KEV_MSG_STATUS_LOCAL_REVOKED);

  // Delete removes the user's copy; a clear empties the conversation.
  NQV2KEVMessageVector doomed;
  doomed.PushBack(one);
  RecordingCallback deleted;
  messages_->DeleteMessages(doomed, &deleted);
  ASSERT_TRUE(OperationsSucceeded(deleted));
  // The store keeps a deleted message marked as such.
  const NQV2KEVMessageVector after_delete = Find(List({Text(one.msgID).c_str()}));
  ASSERT_EQ(after_delete.Size(), 1u);
  EXPECT_EQ(after_delete[0].status, V2KEV_MSG_STATUS_HAS_DELETED);
  EXPECT_EQ(MessageTexts(History(V2KEV_GET_LOCAL_OLDER_MSG, 10)).size(), 2u);
  RecordingCallback cleared;
  messages_->ClearC2CHistoryMessage("bob", &cleared);
  ASSERT_TRUE(OperationsSucceeded(cleared));
  EXPECT_TRUE(History(V2KEV_GET_LOCAL_OLDER_MSG, 10).Empty());
  const NQV2KEVMessageVector after_clear = Find(List({Text(two.msgID).c_str()}));
  EXPECT_TRUE(after_clear.Empty() || after_clear[0].status == V2KEV_MSG_STATUS_HAS_DELETED);

  // A local insert stamps the caller's message before it returns and is
  // found under the returned ID.
  V2KEVMessage imported = messages_->CreateTextMessage("imported");
  RecordingValueCallback<V2KEVMessage> stored;
  const V2KEVString id = messages_->InsertC2CMessageToLocalStorage(imported, "bob", "alice", &stored);
  ASSERT_FALSE(id.Empty());
  EXPECT_EQ(Text(imported.msgID), Text(id));
  EXPECT_EQ(imported.status, V2KEV_MSG_STATUS_LOCAL_IMPORTED);
  EXPECT_TRUE(imported.IsRead());
  EXPECT_EQ(Text(imported.sender), "alice");
  ASSERT_TRUE(OperationsSucceeded(stored));
  EXPECT_EQ(Text(stored.value().msgID), Text(id));
  EXPECT_EQ(OperationsFirstText(stored.value()), "imported");
  const NQV2KEVMessageVector kept = Find(List({Text(id).c_str()}));
  ASSERT_EQ(kept.Size(), 1u);
  EXPECT_EQ(OperationsFirstText(kept[0]), "imported");
  EXPECT_EQ(Text(kept[0].userID), "bob");
}

TEST_F(MessageOperationsTest, ModifyConflictAndTranslation) {
  const V2KEVMessage first = Send("first", "bob");
  auto with_text = [](V2KEVMessage message, const char* text) {
    static_cast<V2KEVTextElem*>(message.elemList[0])->text = text;
    return message;
  };
  RecordingCompleteCallback<V2KEVMessage> edited;
  messages_->ModifyMessage(with_text(first, "edited"), &edited);
  ASSERT_TRUE(OperationsSucceeded(edited));
  EXPECT_EQ(OperationsFirstText(edited.value()), "edited");
  EXPECT_EQ(Text(edited.value().msgID), Text(first.msgID));
  // Changed from the version the server no longer holds: one report with
  // the conflict and the server's version.
  RecordingCompleteCallback<V2KEVMessage> stale;
  messages_->ModifyMessage(with_text(first, "stale"), &stale);
  ASSERT_TRUE(stale.Wait());
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(stale.calls(), 1);
  EXPECT_EQ(stale.code(), kModifyConflict) << stale.desc();
  EXPECT_TRUE(stale.all_on_main_queue());
  EXPECT_EQ(OperationsFirstText(stale.value()), "edited");

  // Translation: source text to its translation, no source language given.
  RecordingValueCallback<NQV2KEVStringToV2KEVStringMap> translated;
  messages_->TranslateText(List({"hello", "world"}), "", "fr", &translated);
  ASSERT_TRUE(OperationsSucceeded(translated));
  const NQV2KEVStringToV2KEVStringMap map = translated.value();
  EXPECT_EQ(map.Size(), 2u);
  EXPECT_EQ(Text(map.Get("hello")), "fr:hello");
  EXPECT_EQ(Text(map.Get("world")), "fr:world");
}

TEST_F(MessageOperationsTest, ReadReceiptsOfOwnMessagesBeforeAndAfterThePeerReadThem) {
  ASSERT_TRUE(StartPeer("bob"));
  // Bob knows his groups once his first sync has ended.
  ASSERT_TRUE(PeerSaw("^sync_finish$"));
  const V2KEVMessage c2c = Send("read-me", "bob", "", true);
  const V2KEVMessage group = Send("read-us", "", kGroup, true);
  // Either may arrive first.
  ASSERT_TRUE(PeerSaw("^recv from=alice "));
  ASSERT_TRUE(PeerSaw("^recv from=alice ")) << ::testing::PrintToString(peer_->lines());

  auto receipts_of = [&](const V2KEVMessage& message) {
    NQV2KEVMessageVector list;
    list.PushBack(message);
    RecordingValueCallback<NQV2KEVMessageReceiptVector> got;
    messages_->GetMessageReadReceipts(list, &got);
    EXPECT_TRUE(OperationsSucceeded(got));
    return got.value();
  };
  NQV2KEVMessageReceiptVector unread = receipts_of(c2c);
  ASSERT_EQ(unread.Size(), 1u);
  EXPECT_EQ(Text(unread[0].msgID), Text(c2c.msgID));
  EXPECT_EQ(Text(unread[0].userID), "bob");
  EXPECT_FALSE(unread[0].isPeerRead);
  EXPECT_FALSE(c2c.IsPeerRead());
  NQV2KEVMessageReceiptVector group_unread = receipts_of(group);
  ASSERT_EQ(group_unread.Size(), 1u);
  EXPECT_EQ(Text(group_unread[0].groupID), kGroup);
  EXPECT_EQ(group_unread[0].readCount, 0);
  EXPECT_EQ(group_unread[0].unreadCount, 1);

  // Bob sends receipts through the same interface; alice hears of both.
  ASSERT_EQ(Peer("read_receipts"), 0);
  ASSERT_TRUE(WaitFor([&] { return events_.Saw("receipt:" + Text(c2c.msgID) + ":1"); }))
      << ::testing::PrintToString(events_.events());
  ASSERT_TRUE(WaitFor([&] { return events_.Saw("receipt:" + Text(group.msgID) + ":1/0"); }))
      << ::testing::PrintToString(events_.events());
  EXPECT_TRUE(receipts_of(c2c)[0].isPeerRead);
  // The sender has read what it sent: the library says so for the message
  // as delivered, whose own mark was not set.
  EXPECT_TRUE(c2c.IsRead());
  NQV2KEVMessageReceiptVector group_read = receipts_of(group);
  ASSERT_EQ(group_read.Size(), 1u);
  EXPECT_EQ(group_read[0].readCount, 1);
  EXPECT_EQ(group_read[0].unreadCount, 0);

  // Who has read it, and who has not; another filter lists nobody.
  auto members = [&](V2KEVGroupMessageReadMembersFilter filter) {
    RecordingValueCallback<V2KEVGroupMessageReadMemberList> page;
    messages_->GetGroupMessageReadMemberList(group, filter, 0, 100, &page);
    EXPECT_TRUE(OperationsSucceeded(page));
    std::vector<std::string> ids;
    for (size_t i = 0; i < page.value().members.Size(); ++i) ids.push_back(Text(page.value().members[i].userID));
    return ids;
  };
  EXPECT_EQ(members(V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ), (std::vector<std::string>{"bob"}));
  EXPECT_TRUE(members(V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD).empty());
  EXPECT_TRUE(members(static_cast<V2KEVGroupMessageReadMembersFilter>(2)).empty());
}

// Messages that waited on the server while alice was away count as unread.
class ReadMarksTest : public MessageOperationsTest {
 protected:
  void BeforeLogIn() override {
    ASSERT_TRUE(Server("deliver_c2c carol alice text=hello", "deliver_c2c ok"));
    ASSERT_TRUE(Server("deliver_c2c bob alice text=hi", "deliver_c2c ok"));
  }
};

TEST_F(ReadMarksTest, OneConversationThenAll) {
  ASSERT_EQ(Unread("c2c_carol"), 1);
  ASSERT_EQ(Unread("c2c_bob"), 1);
  RecordingCallback carol_read;
  messages_->MarkC2CMessageAsRead("carol", &carol_read);
  ASSERT_TRUE(OperationsSucceeded(carol_read));
  EXPECT_EQ(Unread("c2c_carol"), 0);
  EXPECT_EQ(Unread("c2c_bob"), 1);
  RecordingCallback group_read;
  messages_->MarkGroupMessageAsRead(kGroup, &group_read);
  ASSERT_TRUE(OperationsSucceeded(group_read));
  // Clearing every conversation is limited to one call in a while by the
  // engine, so this test makes only one.
  RecordingCallback all_read;
  messages_->MarkAllMessageAsRead(&all_read);
  ASSERT_TRUE(OperationsSucceeded(all_read));
  EXPECT_EQ(Unread("c2c_bob"), 0);
}

}  // namespace
}  // namespace app_test
