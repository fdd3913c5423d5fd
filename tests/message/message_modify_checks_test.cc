// MessageModify's early refusals: a message not sent yet and a modification
// while the long connection is down answer at once with the caller's own
// message object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/message/modify/message_modify.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

struct ModifyChecksAnswer {
  int32_t code = -1;
  std::string text;
  std::unique_ptr<im::Message> message;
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
    modify.ModifyMessage(std::move(message),
                         base::BindOnce(
                             [](ModifyChecksAnswer* out, int32_t code, const std::string& text, std::unique_ptr<im::Message> m) {
                               out->code = code;
                               out->text = text;
                               out->message = std::move(m);
                             },
                             &answer));
    EXPECT_EQ(answer.code, c.code) << c.status;
    EXPECT_EQ(answer.text, c.text) << c.status;
    EXPECT_EQ(answer.message.get(), given) << c.status;
  }
}

}  // namespace
