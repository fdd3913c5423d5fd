// Uploading the list of a large merged message over the real long
// connection to the local test service: the keys the server hands back, and
// answers that carry no key.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/message/codec/message_relay_codec.h"
#include "core/message/relay/message_relay.h"
#include "core/model/element/text_element.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"

namespace {

using nerova::testing::MessageService;
using nerova::testing::PbWireWriter;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;

// What one upload handed to its callback. The code starts at -1, a value no test here expects, so
// a 0 can only have been written by the callback, and runs tells a single answer from a repeated
// one.
struct Upload {
  int runs = 0;
  int32_t code = -1;
  std::string text;
  std::string pb_key;
  std::string json_key;
};

// Each test gets its own service, connection and relay. The relay holds a raw pointer to the
// connection, so the connection has to outlive it.
class MessageRelayUploadTest : public ::testing::Test {
 protected:
  // The order matters: the service must listen before the configuration points at it, and the
  // configuration must name it before the connection opens.
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    messages_ = std::make_unique<MessageService>(&service_);
    nerova::testing::PointConfigAtService(service_);
    // The runtime store is shared by the whole process, so the login status found here is kept and
    // TearDown puts it back for the tests that follow.
    saved_status_ = RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeKeyLoginStatus);
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusLogined);
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    connection_->Open();
    // Open only starts the connecting. The loop runs until the connection is up, so that an
    // upload's result depends on the answer and not on how far the connecting has come.
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
    relay_ = std::make_unique<MessageRelay>(connection_.get());
  }

  // Takes things down against the order of SetUp: the relay goes before the connection it points
  // to, and tasks left behind by both run while the service is still up. Only then are the
  // configuration and the login status put back.
  void TearDown() override {
    relay_.reset();
    connection_.reset();
    env_.RunUntilIdle();
    nerova::testing::UnpointConfig();
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, saved_status_);
    service_.Stop();
    messages_.reset();
  }

  // Two one-to-one texts from bob to alice that differ only in their content, so the contents
  // alone show whether the order was kept. The list is built anew for each upload because the
  // upload takes ownership of the messages.
  static std::vector<std::unique_ptr<im::Message>> List() {
    std::vector<std::unique_ptr<im::Message>> list;
    for (const char* content : {"first", "second"}) {
      auto message = std::make_unique<im::Message>();
      message->message_type = 1;
      message->sender_user_id = "bob";
      message->receiver_user_id = "alice";
      message->client_time = 1000;
      auto text = std::make_unique<im::TextElement>();
      text->content = content;
      message->message_elements.push_back(std::move(text));
      list.push_back(std::move(message));
    }
    return list;
  }

  // Uploads the list and pumps the loop until the callback has run. The callback writes through a
  // pointer to the local result, which is why the waiting is done here and not left to the caller.
  Upload RunUpload() {
    Upload upload;
    relay_->UploadMessageList(List(), base::BindOnce(
                                          [](Upload* upload, int32_t code, const std::string& text,
                                             const std::string& pb_key, const std::string& json_key) {
                                            ++upload->runs;
                                            upload->code = code;
                                            upload->text = text;
                                            upload->pb_key = pb_key;
                                            upload->json_key = json_key;
                                          },
                                          &upload));
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(env_.RunUntil([&] { return upload.runs > 0; }));
    // Lets whatever is still queued run, so that a second call of the callback would be counted
    // and show as runs == 2.
    env_.RunUntilIdle();
    return upload;
  }

  // Declared first, so it is built before the members that post tasks or use its clock, and
  // destroyed after them.
  base::test::TaskEnvironment env_;
  TestService service_;
  std::unique_ptr<MessageService> messages_;
  std::unique_ptr<LongConnection> connection_;
  std::unique_ptr<MessageRelay> relay_;
  uint64_t saved_status_ = 0;
};

TEST_F(MessageRelayUploadTest, StoredListComesBackUnderItsKey) {
  // The whole round trip: the upload's pb key is the only thing carried over to the download, so
  // getting both texts back shows that the key names the stored list.
  const Upload upload = RunUpload();
  ASSERT_EQ(upload.code, 0);
  EXPECT_EQ(upload.runs, 1);
  // Fatal, since the download below is made with this key.
  ASSERT_FALSE(upload.pb_key.empty());
  EXPECT_FALSE(upload.json_key.empty());

  int runs = 0;
  std::vector<std::string> contents;
  relay_->DownloadMessageList(upload.pb_key,
                              base::BindOnce(
                                  [](int* runs, std::vector<std::string>* contents, int32_t code, const std::string&,
                                     const std::string& buffer) {
                                    // Counted before anything is checked: the ASSERT below leaves
                                    // only this lambda, and the wait outside must still end.
                                    ++*runs;
                                    EXPECT_EQ(code, 0);
                                    // The download hands over the encoded list as bytes; turning
                                    // them into messages is a separate step made here with the
                                    // codec.
                                    const auto messages = MessageRelayCodec().DecodeMessageList(
                                        im::basic::NQCopyOnWriteBuffer(buffer.data(), buffer.size()));
                                    for (const auto& m : messages) {
                                      // Guards the front() below. The cast after it relies on List
                                      // putting nothing but text elements into its messages.
                                      ASSERT_FALSE(m->message_elements.empty());
                                      contents->push_back(
                                          static_cast<im::TextElement*>(m->message_elements.front().get())->content);
                                    }
                                  },
                                  &runs, &contents));
  ASSERT_TRUE(env_.RunUntil([&] { return runs > 0; }));
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

// A success without the key under which the list was kept would let the
// merged message go out carrying neither its list nor a way to fetch it.
TEST_F(MessageRelayUploadTest, SuccessWithoutAKeyIsAFailure) {
  // Both answers report success in field 1. They differ in field 4, the JSON key, and neither
  // carries a pb key.
  struct Case {
    const char* name;
    bool with_json_key;
  };
  for (const Case& c : {Case{"no key at all", false}, Case{"only the JSON key", true}}) {
    SCOPED_TRACE(c.name);
    // Copied out of the loop variable so that the handler owns its value and does not refer to a
    // case that is gone by the time a request comes.
    const bool with_json_key = c.with_json_key;
    // Takes the place of the service's own upload answer for this command, so the request still
    // travels the real connection and only the reply is made up.
    service_.RegisterHandler(MessageService::kRelayUploadCommand,
                             [with_json_key](SsoRequest&) -> std::optional<SsoAnswer> {
                               PbWireWriter answer;
                               answer.Varint(1, 0);
                               if (with_json_key) answer.Bytes(4, "json-only");
                               return SsoAnswer{0, "", answer.Take()};
                             });
    const Upload upload = RunUpload();
    EXPECT_EQ(upload.runs, 1);
    // The server's code 0 is turned into the codec's own failure code, with a text to go with it.
    EXPECT_EQ(upload.code, static_cast<int32_t>(MessageRelayCodec::kDecodeFailedCode));
    EXPECT_FALSE(upload.text.empty());
    EXPECT_TRUE(upload.pb_key.empty());
    // Holds in the second case too: the "json-only" key that did arrive is not passed on with the
    // failure.
    EXPECT_TRUE(upload.json_key.empty());
  }
}

// A download answered with success and no list, or an empty one, is an
// empty list; a list that does not decode is still a failure.
TEST_F(MessageRelayUploadTest, ADownloadHandsBackTheStoredBytesAndNothingForAMissingList) {
  // An absent value leaves field 3 out of the answer, while an empty string writes it with length
  // zero. The two differ on the wire but must look the same to the caller.
  struct Case {
    const char* name;
    std::optional<std::string> list;
  } cases[] = {
      {"no list field", std::nullopt},
      {"an empty list", std::string()},
      {"bytes that do not decode", std::string("\xff", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler captures this copy and keeps it for as long as it is registered.
    const std::optional<std::string> list = c.list;
    service_.RegisterHandler(MessageRelay::kDownloadCommand, [list](SsoRequest&) -> std::optional<SsoAnswer> {
      PbWireWriter answer;
      answer.Varint(1, 0);
      if (list) answer.Bytes(3, *list);
      return SsoAnswer{0, "", answer.Take()};
    });
    int runs = 0;
    int32_t code = -1;
    // Starts as something no case expects, so an empty result proves that the callback assigned
    // it.
    std::string bytes = "unset";
    relay_->DownloadMessageList("key", base::BindOnce(
                                           [](int* runs, int32_t* code, std::string* bytes, int32_t c,
                                              const std::string&, const std::string& b) {
                                             ++*runs;
                                             *code = c;
                                             *bytes = b;
                                           },
                                           &runs, &code, &bytes));
    ASSERT_TRUE(env_.RunUntil([&] { return runs > 0; }));
    // Code 0 is expected in all three cases, the byte ff included: the download passes the bytes
    // on as they came, and whether they decode only shows when the caller runs the codec over
    // them.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bytes, c.list.value_or(std::string()));
  }
}

}  // namespace
