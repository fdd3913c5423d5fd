// Receiving: a message from the peer reaches every simple listener once per
// text or custom element, then every advanced listener, all on the main
// queue, in order; listeners that leave or are destroyed during a delivery.
#include <algorithm>
#include <memory>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

class ReceiveTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
    ASSERT_TRUE(StartPeer("bob"));
  }
};

TEST_F(ReceiveTest, SimpleListenersHearEachElementThenAdvancedListenersTheMessage) {
  SimpleRecorder simple_a("simple a");
  SimpleRecorder simple_b("simple b");
  AdvancedRecorder advanced_a("advanced a");
  AdvancedRecorder advanced_b("advanced b");
  manager_->AddSimpleMsgListener(&simple_a);
  manager_->AddSimpleMsgListener(&simple_b);
  manager_->AddSimpleMsgListener(&simple_b);  // one registration
  messages_->AddAdvancedMsgListener(&advanced_a);
  messages_->AddAdvancedMsgListener(&advanced_b);

  // Text "one", custom bytes "c\0d", a location, text "two".
  ASSERT_EQ(Peer("send_mixed alice"), 0);
  ASSERT_TRUE(WaitFor([&] { return advanced_a.count() == 1 && advanced_b.count() == 1; }));
  const std::vector<std::string> simple_events = {"c2c-text:bob:one", std::string("c2c-custom:bob:c\0d", 18),
                                                  "c2c-text:bob:two"};
  EXPECT_EQ(simple_a.events(), simple_events);
  EXPECT_EQ(simple_b.events(), simple_events);
  EXPECT_EQ(advanced_a.events(), (std::vector<std::string>{"new:bob:bob:1271"}));
  EXPECT_EQ(advanced_b.events(), advanced_a.events());
  // Every call of one message names it by one ID.
  const std::string id = advanced_a.ids().front();
  EXPECT_FALSE(id.empty());
  for (const std::string& each : simple_a.ids()) EXPECT_EQ(each, id);
  // All simple calls come before the first advanced one.
  const std::vector<std::string> log = SharedLog();
  const auto first_advanced =
      std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("advanced", 0) == 0; });
  EXPECT_EQ(first_advanced - log.begin(), 6);
  EXPECT_EQ(std::count_if(first_advanced, log.end(),
                          [](const std::string& line) { return line.rfind("simple", 0) == 0; }),
            0);

  // Then one-to-one text and a group message, in the order sent.
  ASSERT_EQ(Peer("send_c2c alice second"), 0);
  ASSERT_EQ(Peer(std::string("send_group ") + kGroup + " to all"), 0);
  ASSERT_TRUE(WaitFor([&] { return advanced_a.count() == 3; }));
  EXPECT_EQ(simple_a.events().back(), std::string("group-text:") + kGroup + ":bob:to all");
  EXPECT_EQ(simple_a.events()[3], "c2c-text:bob:second");
  EXPECT_EQ(advanced_a.events().back(), std::string("new:bob:") + kGroup + ":1");
}

TEST_F(ReceiveTest, ListenersRemovedOrDestroyedDuringADeliveryAreSafe) {
  // |leaving| removes itself at its first event; |remover| destroys |victim|
  // at its first event. The walk goes on over the set taken when it began:
  // nobody is called after leaving or being destroyed, the others hear all.
  SimpleRecorder leaving("leaving");
  SimpleRecorder remover("remover");
  SimpleRecorder witness("witness");
  auto victim = std::make_unique<SimpleRecorder>("victim");
  AdvancedRecorder advanced("advanced");
  leaving.on_event = [&](const std::string&) { manager_->RemoveSimpleMsgListener(&leaving); };
  bool victim_destroyed = false;
  remover.on_event = [&](const std::string&) {
    if (!victim_destroyed) {
      victim_destroyed = true;
      victim.reset();
    }
  };
  for (SimpleRecorder* listener : {&leaving, &remover, &witness, victim.get()}) manager_->AddSimpleMsgListener(listener);
  messages_->AddAdvancedMsgListener(&advanced);

  ASSERT_EQ(Peer("send_mixed alice"), 0);
  ASSERT_TRUE(WaitFor([&] { return advanced.count() == 1; }));
  EXPECT_EQ(leaving.events(), (std::vector<std::string>{"c2c-text:bob:one"}));
  const std::vector<std::string> all = {"c2c-text:bob:one", std::string("c2c-custom:bob:c\0d", 18),
                                        "c2c-text:bob:two"};
  EXPECT_EQ(remover.events(), all);
  EXPECT_EQ(witness.events(), all);
  EXPECT_TRUE(victim_destroyed);
  // Removing a listener twice, or one never added, changes nothing.
  manager_->RemoveSimpleMsgListener(&leaving);
  messages_->RemoveAdvancedMsgListener(&advanced);
  messages_->RemoveAdvancedMsgListener(&advanced);
  ASSERT_EQ(Peer("send_c2c alice later"), 0);
  ASSERT_TRUE(WaitFor([&] { return witness.count() == 4; }));
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(advanced.count(), 1u);
  EXPECT_EQ(leaving.count(), 1u);
}

}  // namespace
}  // namespace app_test
