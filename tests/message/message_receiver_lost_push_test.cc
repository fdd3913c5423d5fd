// A push that cannot be read is not left for some later trigger: the
// receiver asks its delegate for a synchronisation at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/message/road/message_receiver.h"
#include "core/message/road/message_receiver_delegate.h"
#include "tests/message/wire_test_util.h"

namespace {

class SyncRecorder : public MessageReceiverDelegate {
 public:
  void OnReceiveS2CMessage(bool need_sync, const std::vector<std::shared_ptr<im::Message>>& messages) override {
    calls.push_back({need_sync, messages.size()});
  }
  struct Call {
    bool need_sync;
    size_t messages;
    bool operator==(const Call& other) const { return need_sync == other.need_sync && messages == other.messages; }
  };
  std::vector<Call> calls;
};

TEST(MessageReceiverLostPushTest, AnUnreadablePushOrPacketAsksForASynchronisation) {
  for (const char* command : {MessageReceiver::kMessagePushCommand, MessageReceiver::kMultiMessagePushCommand}) {
    SCOPED_TRACE(command);
    SyncRecorder recorder;
    MessageReceiver receiver;
    receiver.SetDelegate(&recorder);
    // A body cut inside its first field does not parse.
    receiver.OnReceiveS2CPacket(command, wire_test::Buffer("\x12\x07"));
    EXPECT_EQ(recorder.calls, (std::vector<SyncRecorder::Call>{{true, 0}}));
  }
  SyncRecorder recorder;
  MessageReceiver receiver;
  receiver.SetDelegate(&recorder);
  receiver.OnReceiveS2CPacket("im_open_push.other", wire_test::Buffer("\x12\x07"));
  EXPECT_TRUE(recorder.calls.empty());
  // The connection could not decipher a packet that answered nothing.
  receiver.OnUndecodablePacket();
  EXPECT_EQ(recorder.calls, (std::vector<SyncRecorder::Call>{{true, 0}}));
}

}  // namespace
