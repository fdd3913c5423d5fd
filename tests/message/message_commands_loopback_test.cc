// The message commands over the real long connection to the local test
// service on 127.0.0.1: a C2C and a group message sent with the sender
// codec, then found again by the synchronisation and the group fetch.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/engine/util/module_util.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/message/codec/c2c_message_synchronize_codec.h"
#include "core/message/codec/group_cloud_message_codec.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/model/element/text_element.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"
#include "tests/message/wire_test_util.h"

namespace {

using nerova::testing::MessageService;
using nerova::testing::TestService;
using nerova::testing::TestUser;
using wire_test::NewEncoder;

// code starts at 0, the value the test takes for success, so done is what tells an answer that
// arrived from none.
struct Reply {
  bool done = false;
  int32_t code = 0;
  im::basic::NQCopyOnWriteBuffer body;
};

class MessageCommandsLoopbackTest : public ::testing::Test {
 protected:
  // The service has to be listening and the configuration pointed at it before the connection
  // opens. A failed ASSERT here makes gtest skip the test body but still run TearDown.
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    messages_ = std::make_unique<MessageService>(&service_);
    bob_ = service_.users().Add(service_.user().sdk_app_id, "bob", "sig");
    nerova::testing::PointConfigAtService(service_);
    // The store is a process-wide singleton, so the old status is kept and put back in TearDown;
    // otherwise later tests would start as logged in.
    saved_status_ = RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeKeyLoginStatus);
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusLogined);
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    connection_->Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
  }

  // Undoes SetUp: the connection goes first, while the service still runs and the task environment
  // can drain what is queued. messages_ was given a pointer to service_ and is freed once the
  // service has stopped.
  void TearDown() override {
    connection_.reset();
    env_.RunUntilIdle();
    nerova::testing::UnpointConfig();
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, saved_status_);
    service_.Stop();
    messages_.reset();
  }

  // Sends |body| under |command| and waits for the answer.
  Reply Call(const char* command, const im::basic::NQCopyOnWriteBuffer& body) {
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand(command);
    packet->SetBody(body);
    Reply reply;
    // The callback writes through a raw pointer to the local reply, so this frame has to stay
    // alive until the answer has run; waiting below turns the asynchronous send into a blocking
    // call.
    connection_->Send(std::move(packet),
                      base::BindOnce(
                          [](Reply* reply, int32_t code, const std::string&, im::basic::NQCopyOnWriteBuffer body) {
                            reply->done = true;
                            reply->code = code;
                            reply->body = std::move(body);
                          },
                          &reply));
    EXPECT_TRUE(env_.RunUntil([&] { return reply.done; }));
    return reply;
  }

  // Sets both a receiver and a group whatever the type, so the C2C message (1) and the group
  // message (2) differ only in message_type and text.
  std::unique_ptr<im::Message> Text(int32_t type, const std::string& text) {
    auto m = std::make_unique<im::Message>();
    m->message_type = type;
    m->sender_user_id = service_.user().user_id;
    m->sender_tiny_id = service_.user().tiny_id;
    m->receiver_user_id = "bob";
    m->receiver_tiny_id = bob_.tiny_id;
    m->group_id = "g1";
    m->client_time = 1700000000;
    m->random = 77;
    auto element = std::make_unique<im::TextElement>();
    element->content = text;
    m->message_elements.push_back(std::move(element));
    return m;
  }

  // The connection is given this environment's clock, so env_ has to outlive it: declared first,
  // it is destroyed last.
  base::test::TaskEnvironment env_;
  TestService service_;
  std::unique_ptr<MessageService> messages_;
  TestUser bob_;
  std::unique_ptr<LongConnection> connection_;
  uint64_t saved_status_ = 0;
};

TEST_F(MessageCommandsLoopbackTest, SentMessagesComeBackThroughSyncAndFetch) {
  // Differs from the client time 1700000000 set in Text, so finding 1700000100 later proves that
  // the server's stamp came through and not the sender's.
  messages_->SetServerTime(1700000100);
  MessageSenderCodec sender(NewEncoder());
  auto c2c = Text(1, "to bob");
  Reply sent = Call(MessageService::kC2CSendCommand, *sender.Encode(*c2c));
  ASSERT_EQ(sent.code, 0);
  auto c2c_answer = sender.Decode(1, sent.body);
  EXPECT_EQ(c2c_answer->FindKey("uint32_code")->GetUint32(), 0u);
  EXPECT_EQ(c2c_answer->FindKey("C2C::RspBody::uint32_server_time")->GetUint32(), 1700000100u);

  auto group = Text(2, "to the group");
  // The group starts without messages, so the first one sent to it gets sequence 1, which the
  // fetch below has to find again.
  messages_->groups().AddGroup(group->group_id, "Public", {service_.user().user_id, "bob"});
  Reply group_sent = Call(MessageService::kGroupSendCommand, *sender.Encode(*group));
  EXPECT_EQ(sender.Decode(2, group_sent.body)->FindKey("Group::RspBody::uint32_msg_seq")->GetUint32(), 1u);

  C2CMessageSynchronizeCodec sync(NewEncoder());
  auto page = sync.Decode(Call(MessageService::kSyncCommand, *sync.Encode()).body);
  ASSERT_NE(page, nullptr);
  // Peers are keyed by the other side's tiny ID: the user's own message is filed under bob, its
  // receiver.
  ASSERT_EQ(page->peers.count(bob_.tiny_id), 1u);
  const auto& synced = page->peers.at(bob_.tiny_id).messages;
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0]->receiver_user_id, "bob");
  EXPECT_EQ(synced[0]->server_time, 1700000100u);
  EXPECT_EQ(static_cast<im::TextElement&>(*synced[0]->message_elements[0]).content, "to bob");
  // A second round through the same codec, after the only C2C message was delivered, has to report
  // complete.
  EXPECT_TRUE(sync.Decode(Call(MessageService::kSyncCommand, *sync.Encode()).body)->complete);

  GroupCloudMessageCodec fetch(NewEncoder());
  std::vector<std::shared_ptr<im::Message>> fetched;
  bool first = false;
  bool all = false;
  std::set<uint32_t> invisible;
  // 0 and 20 leave ample room for the one stored message, so all, which starts false, has to be
  // set by Decode.
  fetch.Decode(Call(MessageService::kGroupGetCommand, *fetch.EncodeSequenceRangeRequest("g1", 0, 20)).body, &fetched,
               &first, &all, &invisible);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0]->group_id, "g1");
  EXPECT_EQ(fetched[0]->sequence, 1u);
  EXPECT_TRUE(all);
}

}  // namespace
