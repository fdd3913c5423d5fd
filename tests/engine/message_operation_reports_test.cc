// The message operations of the engine, once a user is logged in: the line
// each one logs with its arguments and the usage report it files, in one
// table; and the refusals of the read-receipt checks, which file nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "core/model/element/text_element.h"
#include "core/services/report/data_report.h"
#include "tests/engine/log_lines.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

constexpr char kCommunity[] = "@QRV#_club";

// A message alice sent herself. With is_message_sender set, the conversation partner is the
// receiver, so the log line for this key must name the conversation with bob.
im::MessageKey C2CKey() {
  im::MessageKey key;
  key.message_type = 1;
  key.sender_user_id = "alice";
  key.receiver_user_id = "bob";
  key.is_message_sender = true;
  key.sender_tiny_id = 10001;
  key.receiver_tiny_id = 10002;
  key.sequence = 7;
  key.random = 99;
  key.client_time = 1700000000;
  key.server_time = 1700000001;
  return key;
}

// Carries the same sender, sequence, random and server time as GroupMessage, with only the group
// left to the caller.
im::MessageKey GroupKey(const std::string& group_id) {
  im::MessageKey key;
  key.message_type = 2;
  key.group_id = group_id;
  key.sender_user_id = "bob";
  key.sender_tiny_id = 10002;
  key.sequence = 41;
  key.random = 5;
  key.server_time = 1700000002;
  return key;
}

// A group text message from bob, with local and cloud custom data.
std::unique_ptr<im::Message> GroupMessage(const std::string& group_id = "@TGS#1") {
  auto message = std::make_unique<im::Message>();
  message->message_type = 2;
  message->group_id = group_id;
  message->sender_user_id = "bob";
  message->sender_tiny_id = 10002;
  message->sequence = 41;
  message->random = 5;
  message->server_time = 1700000002;
  message->local_custom_number = 12;
  message->local_custom_string = "pinned";
  message->cloud_custom_data = "tag=1";
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  message->message_elements.push_back(std::move(text));
  return message;
}

im::MessageExtensionItem Item(const std::string& key, const std::string& value, uint32_t sequence) {
  im::MessageExtensionItem item;
  item.key = key;
  item.value = value;
  item.sequence = sequence;
  return item;
}

// Empty callbacks: the engine skips them; the rows check what it logs and
// files before it hands the call on.
template <typename... Results>
im::IMResultCallback<Results...> Ignore() {
  return {};
}

class MessageOperationReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_ = SharedEngine::Get();
    engine_ = shared_->engine();
    shared_->InitEngine();
    // The engine may answer on another thread, hence the atomic. It is raised before NotifyChanged
    // so that the waiting test finds the new value when it wakes.
    std::atomic<int> answers{0};
    engine_->Login("alice", "sig", [&](int32_t code, const std::string&) {
      EXPECT_EQ(code, 0);
      ++answers;
      NotifyChanged();
    });
    ASSERT_TRUE(WaitUntil([&] { return answers.load() > 0; }));
    // Lets work still queued behind the login finish, so that it does not mix with the counts and
    // log lines a test takes next.
    ASSERT_TRUE(shared_->Flush());
  }
  void TearDown() override { shared_->UninitEngine(); }

  // The count of every API id filed so far, read on the logic thread.
  uint32_t ApiCalls(uint32_t api_id) {
    uint32_t count = 0;
    // The counter belongs to the logic thread, so reading it there avoids a race with a report
    // being filed. The local is captured by reference, so the read has to be over before this
    // returns.
    EXPECT_TRUE(shared_->RunOnLogicThread([&] { count = DataReport::GetInstance()->api_call_count(api_id); }));
    return count;
  }

  SharedEngine* shared_ = nullptr;
  IMEngineImpl* engine_ = nullptr;
};

TEST_F(MessageOperationReportsTest, EachOperationLogsItsArgumentsAndFilesItsUsageReport) {
  // Every row builds its own message from the same fixed values, so one key text fits all of them.
  const std::string group_key = GroupMessage()->GetMessageKey().ToString();
  const std::vector<im::MessageKey> reaction_keys = {C2CKey(), GroupKey("@TGS#1")};
  // The engine puts a comma before each ID, the first one included, so the expected text starts
  // with a comma.
  const std::string reaction_ids = "," + C2CKey().GetMessageUniqueID() + "," + GroupKey("@TGS#1").GetMessageUniqueID();
  const std::string bob = im::ConversationKey(1, "bob").ToString();
  // One table row: the call to make, the exact argument text expected in its log line, and the ID
  // under which the usage report is counted.
  struct Row {
    std::string operation;
    std::function<void(IMEngineImpl*)> call;
    std::string log_line;  // empty: the operation logs no arguments
    uint32_t api_id;       // 0: no report
  };
  const std::vector<Row> rows = {
      {"UpdateLocalMessageContent",
       [](IMEngineImpl* e) { e->UpdateLocalMessageContent(GroupMessage(), Ignore<>()); },
       "local_custom_number:12|local_custom_string:pinned|cloud_custom_string:tag=1", 0},
      {"SetMessageExtensions",
       [](IMEngineImpl* e) {
         // The second item has an empty value and sequence 0, and must still be listed. Items are
         // written in angle brackets with nothing between them.
         e->SetMessageExtensions(GroupMessage(), {Item("a", "1", 3), Item("b", "", 0)},
                                 Ignore<const std::vector<im::MessageExtensionResultItem>&>());
       },
       "message_key:" + group_key + "|extension_item_list:<" + Item("a", "1", 3).ToString() + "><" +
           Item("b", "", 0).ToString() + ">",
       2101},
      {"GetMessageExtensions",
       [](IMEngineImpl* e) {
         e->GetMessageExtensions(GroupMessage(), Ignore<const std::vector<im::MessageExtensionItem>&>());
       },
       "message_key:" + group_key, 2102},
      {"DeleteMessageExtensions",
       [](IMEngineImpl* e) {
         e->DeleteMessageExtensions(GroupMessage(), {"a", "b"},
                                    Ignore<const std::vector<im::MessageExtensionResultItem>&>());
       },
       "message_key:" + group_key + "|extension_key_list:<a><b>", 2103},
      {"AddMessageReaction", [](IMEngineImpl* e) { e->AddMessageReaction(GroupMessage(), "like", Ignore<>()); },
       "message_key:" + group_key + "|reaction_id:like", 2501},
      {"RemoveMessageReaction",
       [](IMEngineImpl* e) { e->RemoveMessageReaction(GroupMessage(), "like", Ignore<>()); },
       "message_key:" + group_key + "|reaction_id:like", 2502},
      // Keys of two conversations: only the first key's is named.
      {"GetMessageReactions",
       [&](IMEngineImpl* e) {
         // This lambda captures by reference, which works because reaction_keys lives as long as
         // the table. Both message IDs are logged although the two keys belong to different
         // conversations.
         e->GetMessageReactions(reaction_keys, 5, Ignore<const std::vector<im::MessageReactionResultItem>&>());
       },
       "conversation_key:" + bob + "|message_id_list:" + reaction_ids + "|max_user_count_per_reaction:5", 2503},
      {"GetMessageReactionUserList",
       [](IMEngineImpl* e) {
         e->GetMessageReactionUserList(GroupMessage(), "like", 3, 20,
                                       Ignore<const std::vector<im::UserInfo>&, uint32_t, bool>());
       },
       "message_key:" + group_key + "|reaction_id:like|sequence:3|count:20", 2504},
      {"SearchLocalMessage",
       [](IMEngineImpl* e) {
         e->SearchLocalMessage({}, Ignore<uint32_t, const std::vector<im::MessageSearchResultItem>&>());
       },
       "", 1101},
      // The first key decides: a group key files 1303, a C2C key 1304.
      {"SendMessageReceipts",
       [](IMEngineImpl* e) { e->SendMessageReceipts({GroupKey("@TGS#1"), C2CKey()}, Ignore<>()); }, "", 1303},
      {"SendMessageReceipts", [](IMEngineImpl* e) { e->SendMessageReceipts({C2CKey()}, Ignore<>()); }, "", 1304},
      {"GetGroupMessageReceipts",
       [](IMEngineImpl* e) {
         e->GetGroupMessageReceipts({GroupKey("@TGS#1")}, Ignore<const std::vector<im::GroupMessageReceiptInfo>&>());
       },
       "", 1305},
      {"GetGroupMessageReadMembers",
       [](IMEngineImpl* e) {
         e->GetGroupMessageReadMembers(GroupMessage(), 0, 0, 10, Ignore<const im::GroupMessageReadMembers&>());
       },
       "", 1401},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation + " " + std::to_string(row.api_id));
    // Counts add up over the whole process, and both SendMessageReceipts rows run in the same
    // session, so only the difference across one call means anything.
    const uint32_t before = row.api_id != 0 ? ApiCalls(row.api_id) : 0;
    // The capture has to start before the call and is new for each row, so a count of exactly one
    // also shows that no line was logged twice.
    LogLines log;
    row.call(engine_);
    // The operations run on the logic thread. Without this wait the checks below could look before
    // the line is logged and the report filed.
    ASSERT_TRUE(shared_->Flush());
    if (!row.log_line.empty()) {
      EXPECT_EQ(log.CountExact(kLogInfo, row.operation, row.log_line), 1);
    }
    if (row.api_id != 0) {
      EXPECT_EQ(ApiCalls(row.api_id), before + 1);
    }
  }

  // Without keys the reactions line holds only the count.
  LogLines log;
  // With no first key there is neither a conversation nor an ID to name. The separator before the
  // count is still written, so the expected line begins with a bar.
  engine_->GetMessageReactions({}, 0, Ignore<const std::vector<im::MessageReactionResultItem>&>());
  ASSERT_TRUE(shared_->Flush());
  EXPECT_EQ(log.CountExact(kLogInfo, "GetMessageReactions", "|max_user_count_per_reaction:0"), 1);
}

TEST_F(MessageOperationReportsTest, RefusedReceiptCallsFileNoReport) {
  struct Row {
    std::string name;
    std::function<void(IMEngineImpl*, im::IMResultCallback<> done)> call;
    std::string message;
  };
  // Builds a call for a given key list. The inner lambda keeps its own copy of the keys because
  // the parameter is gone by the time the row is run.
  auto receipts = [](std::vector<im::MessageKey> keys) {
    return [keys](IMEngineImpl* e, im::IMResultCallback<> done) { e->SendMessageReceipts(keys, std::move(done)); };
  };
  const std::vector<Row> rows = {
      {"no keys", receipts({}), "invalid messages"},
      // Only the first key is looked at.
      {"community first", receipts({GroupKey(kCommunity), GroupKey("@TGS#1")}),
       "The community group does not support message read receipt"},
      {"community among group receipts",
       [](IMEngineImpl* e, im::IMResultCallback<> done) {
         // Here the community key is second and still leads to a refusal: this call checks every
         // key, while SendMessageReceipts looks at the first only. The wrapper drops the result
         // list so that all rows can share one plain callback.
         e->GetGroupMessageReceipts(
             {GroupKey("@TGS#1"), GroupKey(kCommunity)},
             [done](int32_t code, const std::string& text, const std::vector<im::GroupMessageReceiptInfo>&) {
               done(code, text);
             });
       },
       "The community group does not support group read receipt"},
      {"community read members",
       [](IMEngineImpl* e, im::IMResultCallback<> done) {
         e->GetGroupMessageReadMembers(GroupMessage(kCommunity), 0, 0, 10,
                                       [done](int32_t code, const std::string& text,
                                              const im::GroupMessageReadMembers&) { done(code, text); });
       },
       "The community group does not support message read receipt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Adding up all four receipt IDs also catches a report filed under the wrong one of them.
    const uint32_t before = ApiCalls(1303) + ApiCalls(1304) + ApiCalls(1305) + ApiCalls(1401);
    std::atomic<int> answers{0};
    // Starts at a value no row expects, so a callback that never ran cannot pass for an answer.
    std::atomic<int32_t> code{-1};
    std::string text;
    row.call(engine_, [&](int32_t c, const std::string& t) {
      code = c;
      text = t;
      ++answers;
    });
    // Flushing instead of waiting for an answer lets a missing callback show up as 0 and a
    // repeated one as 2.
    ASSERT_TRUE(shared_->Flush());
    EXPECT_EQ(answers.load(), 1);
    // All refusals share one code; only the text tells them apart.
    EXPECT_EQ(code.load(), 6017);
    EXPECT_EQ(text, row.message);
    EXPECT_EQ(ApiCalls(1303) + ApiCalls(1304) + ApiCalls(1305) + ApiCalls(1401), before);
  }
}

}  // namespace
}  // namespace engine_test
