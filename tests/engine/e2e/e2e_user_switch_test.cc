// End to end (see e2e_message_fixture.h): one device, two users. Alice's
// login catch-up is under way when carol logs in on the same device: once
// without a logout in between (the login of another user ends alice's
// session), once right after alice's logout. Whatever alice's session had
// under way as it ended (rows still being written, the marks of rows whose
// news it cut, the group's sequence marks) stays in alice's database: each
// of her texts reaches the app once over her sessions and is stored once,
// and carol's database holds only what carol's own sessions put there.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kSwitchGroup[] = "@TGS#switch";
// The command of the online and offline requests.
constexpr char kOnlineCommand[] = "im_open_status.stat_reg";

// How carol's login ends alice's session.
enum class Way { kWithoutLogout, kRightAfterLogout };

class UserSwitchTest : public MessageEndToEndTest {
 protected:
  void SetUp() override {
    MessageEndToEndTest::SetUp();
    phone_ = StartClient("phone");
  }

  void LogInAs(const std::string& user) {
    logins_.push_back(user);
    ASSERT_EQ(phone_->Login(user, user + "-sig", kLongWait), 0) << user;
  }

  // Waits until alice hears a text of her catch-up that |pattern| finds,
  // from now on (not one of an earlier session).
  void WaitForCatchUp(const std::string& pattern) {
    phone_->process().DiscardUnconsumed();
    ASSERT_TRUE(phone_->WaitFor(pattern, kLongWait)) << "no text of the catch-up heard";
  }

  // Carol logs in while alice's session is under way: without a logout,
  // the answer to alice's offline request (which ends her session) held
  // until |while_held| returns; or right after a logout of alice, both
  // commands written at once, so that the login runs as soon as the logout
  // has answered.
  void SwitchToCarol(Way way, const std::function<void()>& while_held = nullptr) {
    logins_.push_back("carol");
    if (way == Way::kRightAfterLogout) {
      ASSERT_TRUE(phone_->Send("logout"));
      ASSERT_TRUE(phone_->Send("login carol carol-sig"));
      const std::optional<std::string> logout = phone_->WaitFor("^result logout ", kLongWait);
      ASSERT_TRUE(logout.has_value());
      EXPECT_EQ(TestClientProcess::CodeOf(*logout), 0) << *logout;
    } else {
      World(std::string("hold_answers ") + kOnlineCommand + " on");
      ASSERT_TRUE(phone_->Send("login carol carol-sig"));
      ASSERT_TRUE(Eventually(phone_, [&] { return Held(kOnlineCommand) >= 1; }));
      if (while_held) while_held();
      World(std::string("hold_answers ") + kOnlineCommand + " off");
    }
    const std::optional<std::string> login = phone_->WaitFor("^result login ", kLongWait);
    ASSERT_TRUE(login.has_value());
    ASSERT_EQ(TestClientProcess::CodeOf(*login), 0) << *login;
  }

  // The answers to |command| the service holds; it goes on holding them.
  long Held(const std::string& command) {
    return Number(World("hold_answers " + command + " on"), "held");
  }

  // The keys of the messages each user heard over all its sessions, in the
  // order heard, of the messages |of| selects. A message heard while
  // nobody was logged in counts for "".
  std::map<std::string, Strings> Heard(const std::function<bool(const Fields&)>& of) {
    std::map<std::string, Strings> heard;
    std::string user;
    size_t login = 0;
    for (const std::string& line : phone_->process().lines()) {
      if (line.rfind("result login ", 0) == 0) {
        user = login < logins_.size() ? logins_[login] : "?";
        ++login;
      } else if (line.rfind("result logout ", 0) == 0) {
        user.clear();
      } else if (line.rfind("event message ", 0) == 0) {
        const Fields fields = ParseFields(line);
        if (of(fields)) heard[user].push_back(KeyOf(fields));
      }
    }
    return heard;
  }

  // Every message |user| stores of the conversation was heard once by
  // |user|, none by the other user or by nobody; |count| are stored.
  void ExpectEachHeardOnce(const std::string& user, const std::string& type, const std::string& peer,
                           const std::function<bool(const Fields&)>& of, size_t count) {
    SCOPED_TRACE(user + " " + type + " " + peer);
    Strings stored;
    ASSERT_TRUE(Eventually(phone_, [&] { return (stored = StoredKeys(phone_, type, peer)).size() >= count; }))
        << "stored " << stored.size() << " of " << count;
    EXPECT_EQ(stored.size(), count);
    std::map<std::string, Strings> heard;
    EXPECT_TRUE(Eventually(phone_, [&] { return (heard = Heard(of))[user].size() >= stored.size(); }))
        << "heard " << heard[user].size() << " of " << stored.size();
    std::map<std::string, int> times;
    for (const std::string& key : heard[user]) ++times[key];
    size_t once = 0;
    for (const std::string& key : stored) once += times[key] == 1;
    EXPECT_EQ(once, stored.size()) << "heard " << heard[user].size() << ", " << times.size() << " of them apart";
    EXPECT_EQ(times.size(), stored.size()) << "heard a message that is not stored";
    EXPECT_TRUE(heard[""].empty()) << heard[""].size() << " heard while nobody was logged in";
  }

  TestClientProcess* phone_ = nullptr;
  // The users of the logins made, in order.
  Strings logins_;
};

// Bob's texts wait for alice in the C2C synchronisation, in pages of 50,
// handed to her road 200 at a time; carol has three texts of bob's of her
// own. Carol's login cuts alice's catch-up twice, once without and once
// right after a logout, as soon as alice heard a text of it: the rows of
// the next 200 are being written then. Alice's next login brings the rest
// of each.
TEST_P(UserSwitchTest, C2CTextsOfACatchUpThatAnotherUsersLoginCutsAreHeardOnceAndStayInTheirUsersDatabase) {
  constexpr size_t kTexts = 600;
  const auto alices = [](const Fields& f) { return Field(f, "sender") == "bob" && Field(f, "receiver") == "alice"; };
  const auto carols = [](const Fields& f) { return Field(f, "sender") == "bob" && Field(f, "receiver") == "carol"; };
  World("deliver_c2c bob carol text=own count=3");
  World("sync_page 50");
  size_t delivered = 0;
  for (const Way way : {Way::kWithoutLogout, Way::kRightAfterLogout}) {
    SCOPED_TRACE(way == Way::kWithoutLogout ? "without a logout" : "right after a logout");
    World("deliver_c2c bob alice text=away count=" + std::to_string(kTexts));
    delivered += kTexts;
    LogInAs("alice");
    WaitForCatchUp("^event message .*sender=bob receiver=alice ");
    SwitchToCarol(way);
    ExpectEachHeardOnce("carol", "c2c", "bob", carols, 3);
    ASSERT_EQ(phone_->Logout(kLongWait), 0);
    // Nothing of alice's session came in meanwhile.
    EXPECT_EQ(StoredKeys(phone_, "c2c", "bob").size(), 3u);
  }
  LogInAs("alice");
  ExpectEachHeardOnce("alice", "c2c", "bob", alices, delivered);
}

// Bob's texts in a group of all three wait for both users, fetched at
// login in pages, many at once; carol's login cuts alice's fetch twice.
// Carol's own fetches bring every text to her once: none was taken for
// known by a row or a sequence mark of alice's in her files.
TEST_P(UserSwitchTest, GroupTextsOfAFetchThatAnotherUsersLoginCutsAreHeardOnceByEachUser) {
  constexpr size_t kTexts = 300;
  const auto of_group = [](const Fields& f) { return Field(f, "group") == kSwitchGroup; };
  World(std::string("add_group ") + kSwitchGroup + " Public alice bob carol");
  // A login fetches all a group missed, not only its newest 20; alice's
  // first login takes the setting in. Each user's first login keeps the
  // group's conversation, with no message yet: what a later login finds
  // missing from it, it fetches.
  World(R"(server_config {"synchronize_group_message_config":"{\"max_count\":1000}"})");
  for (const char* user : {"alice", "carol"}) {
    LogIn(phone_, user);
    logins_.push_back(user);
    ASSERT_EQ(phone_->Logout(kLongWait), 0);
  }
  size_t delivered = 0;
  for (const Way way : {Way::kWithoutLogout, Way::kRightAfterLogout}) {
    SCOPED_TRACE(way == Way::kWithoutLogout ? "without a logout" : "right after a logout");
    World(std::string("deliver_group ") + kSwitchGroup + " bob text=away count=" + std::to_string(kTexts));
    delivered += kTexts;
    LogInAs("alice");
    WaitForCatchUp(std::string("^event message .*group=") + kSwitchGroup + " ");
    // Without a logout, alice's session fetches the rest of the texts while
    // carol's login waits to end that session.
    SwitchToCarol(way, [&] {
      EXPECT_TRUE(Eventually(phone_, [&] { return Heard(of_group)["alice"].size() >= delivered; }))
          << "alice heard " << Heard(of_group)["alice"].size() << " of " << delivered;
    });
    ExpectEachHeardOnce("carol", "group", kSwitchGroup, of_group, delivered);
    ASSERT_EQ(phone_->Logout(kLongWait), 0);
  }
  LogInAs("alice");
  ExpectEachHeardOnce("alice", "group", kSwitchGroup, of_group, delivered);
}

INSTANTIATE_TEST_SUITE_P(Hosts, UserSwitchTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
                         });

}  // namespace
}  // namespace e2e_message_test
