// The custom data relay of the audio/video rooms through the real engine
// against the local test service: which command and body each kind of data
// goes out as, the envelope's refusals, commands allowed by the server
// configuration's list, and the raw answer body handed back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine/misc/misc_logic.h"
#include "core/storage/config/system_config.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using Relayed = std::tuple<int32_t, std::string, std::string>;

class HalvoRelayRoadTest : public MessageRoadTest {
 protected:
  // Answers |command| with "<command>:<body>" and records what it got.
  void Serve(const std::string& command) {
    service_->RegisterHandler(command, [this, command](nerova::testing::SsoRequest& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.push_back(command + " " + request.body);
      return std::optional<nerova::testing::SsoAnswer>(nerova::testing::SsoAnswer{0, "", command + ":" + request.body});
    });
  }
  Relayed Send(const std::string& data) {
    auto answer = std::make_shared<std::promise<Relayed>>();
    engine_->SendHalvoCustomData(data, [answer](int32_t code, const std::string& message, const std::string& body) {
      answer->set_value({code, message, body});
    });
    auto future = answer->get_future();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {-1, "no answer", ""};
    return future.get();
  }
  std::vector<std::string> got() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }

  std::mutex mutex_;
  std::vector<std::string> got_;
};

std::string Envelope(const std::string& command, const std::string& content) {
  return "{\"service_command\":\"" + command + "\",\"request_content\":\"" + content + "\"}";
}

TEST_F(HalvoRelayRoadTest, DataGoesOutWholeUnlessItIsAnEnvelopeNamingAnAllowedCommand) {
  Serve(MiscLogic::kDefaultCommand);
  Serve(MiscLogic::kRecordsCommand);
  Serve("room_svr.custom");
  Login("alice");

  const std::string three = "{\"service_command\":\"x\",\"request_content\":\"y\",\"z\":1}";
  const std::string numbered = "{\"service_command\":7,\"request_content\":\"y\"}";
  const std::string renamed = "{\"service_command\":\"x\",\"content\":\"y\"}";
  for (const std::string& whole : {std::string("plain \x01 text"), std::string("[1,2]"), three, numbered, renamed}) {
    SCOPED_TRACE(whole);
    EXPECT_EQ(Send(whole), (Relayed{0, "", "doru_room_svr.*:" + whole}));
  }
  EXPECT_EQ(Send(Envelope("vorsel_records_svr.*", "abc")), (Relayed{0, "", "vorsel_records_svr.*:abc"}));
  EXPECT_EQ(Send(Envelope("doru_room_svr.*", "def")), (Relayed{0, "", "doru_room_svr.*:def"}));

  const std::map<std::string, std::string> refused = {
      {Envelope("", "abc"), "service_command is empty"},
      {Envelope("room_svr.custom", ""), "request_content is empty"},
      {Envelope("room_svr.custom", "abc"), "service_command is invalid"},
      {Envelope("doru_room_svr.join", "abc"), "service_command is invalid"},
  };
  for (const auto& [data, message] : refused) {
    SCOPED_TRACE(data);
    EXPECT_EQ(Send(data), (Relayed{6017, message, ""}));
  }
  EXPECT_EQ(Send(""), (Relayed{6017, "data is empty", ""}));

  // Listed by the server: allowed, byte for byte; entries that are not
  // strings are skipped.
  OnLogicThread([] {
    SystemConfig::GetInstance()->SetServerConfig(
        999, "{\"halvo_valid_command_list\":\"[5,\\\"room_svr.custom\\\"]\"}", 0);
  });
  EXPECT_EQ(Send(Envelope("room_svr.custom", "ghi")), (Relayed{0, "", "room_svr.custom:ghi"}));
  EXPECT_EQ(Send(Envelope("doru_room_svr.join", "abc")), (Relayed{6017, "service_command is invalid", ""}));

  EXPECT_EQ(got().size(), 8u);
}

TEST_F(HalvoRelayRoadTest, AFailedRequestAnswersItsCodeWithoutData) {
  Login("alice");
  // Nothing serves the room command: the service refuses it.
  const Relayed answer = Send("hello");
  EXPECT_NE(std::get<0>(answer), 0);
  EXPECT_TRUE(std::get<2>(answer).empty());
}

}  // namespace
}  // namespace road_test
