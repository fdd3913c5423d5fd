// MessageModify's early refusals: a message not sent yet and a modification
// while the long connection is down answer at once with the caller's own
// message object. Without the message storage (gone at teardown) a
// modification is answered as failed and told to nobody.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/provider/brief_user_info_provider.h"
#include "core/message/modify/message_modify.h"
#include "core/model/conversation/conversation_key.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

struct ModifyChecksAnswer {
  int32_t code = -1;
  std::string text;
  std::unique_ptr<im::Message> message;
};

OwnedMessageCallback Record(ModifyChecksAnswer* out) {
  return base::BindOnce(
      [](ModifyChecksAnswer* out, int32_t code, const std::string& text, std::unique_ptr<im::Message> m) {
        out->code = code;
        out->text = text;
        out->message = std::move(m);
      },
      out);
}

// Answers every profile request at once, as a cache would.
class AnsweringProfiles : public BriefUserInfoProvider {
 public:
  void GetUsersBriefInfo(const std::vector<std::string>&, bool, BriefUserInfoCallback callback) override {
    std::move(callback).Run(0, "", {});
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>&) override { return {}; }
  void FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback callback) override {
    std::move(callback).Run(0, "", {});
  }
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>&) override { return {}; }
};

TEST(MessageModifyChecksTest, UnsentMessagesAndAnOfflineConnectionAreRefusedWithTheCallersMessage) {
  NotifyCenter notify_center;
  MessageModify modify(&notify_center);
  struct Case {
    int32_t status;
    int32_t code;
    const char* text;
  };
  for (const Case& c : {Case{0, 6017, "the message status must be sent successfully"},
                        Case{1, 6017, "the message status must be sent successfully"},
                        Case{3, 6017, "the message status must be sent successfully"},
                        // Sent, but the long connection of this process never opened.
                        Case{2, 9508, "network is disconnected"}}) {
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->message_status = c.status;
    const im::Message* given = message.get();
    ModifyChecksAnswer answer;
    modify.ModifyMessage(std::move(message), Record(&answer));
    EXPECT_EQ(answer.code, c.code) << c.status;
    EXPECT_EQ(answer.text, c.text) << c.status;
    EXPECT_EQ(answer.message.get(), given) << c.status;
  }
}

TEST(MessageModifyChecksTest, WithoutTheStorageAModificationFailsAndIsToldToNobody) {
  NotifyCenter notify_center;
  AnsweringProfiles profiles;
  MessageModify modify(&notify_center);
  modify.SetBriefUserInfoProvider(&profiles);
  int told = 0;
  notify_center.Register(MessageModify::kMessageModifiedEvent, &told,
                         base::BindRepeating([](int* n, const std::shared_ptr<im::Message>&) { ++*n; }, &told));
  notify_center.Register(
      MessageModify::kConversationMessageEvent, &told,
      base::BindRepeating([](int* n, const im::ConversationKey&, uint32_t, const std::shared_ptr<im::Message>&) { ++*n; },
                          &told));
  // A locally imported message is rewritten here only: with no storage to
  // write it to, nothing changed.
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->message_status = 5;
  message->sender_user_id = "alice";
  message->receiver_user_id = "bob";
  ModifyChecksAnswer answer;
  modify.ModifyMessage(std::move(message), Record(&answer));
  EXPECT_EQ(answer.code, 7012);
  EXPECT_EQ(answer.text, "invalid message_storage_");
  ASSERT_NE(answer.message, nullptr);
  EXPECT_EQ(answer.message->sender_user_id, "alice");
  EXPECT_EQ(told, 0);
  notify_center.Unregister(MessageModify::kMessageModifiedEvent, &told);
  notify_center.Unregister(MessageModify::kConversationMessageEvent, &told);
}

}  // namespace
