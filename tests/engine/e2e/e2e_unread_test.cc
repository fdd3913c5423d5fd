// End to end unread counts (see e2e_message_fixture.h): alice and bob chat
// one to one and in a group, bob goes offline while alice writes to him and
// to the group, and bob comes back. His list, the names in it and his total
// then agree with what was sent, run after run: the test service answers
// the group's sequences and bob's read positions as a server keeps them,
// and the unread count of a one-to-one conversation is the server's record
// of it, not what one synchronisation page happened to carry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kTeam[] = "team";

// Error-level lines that a normal chat logs by design: conditions the
// library reports at that level although nothing went wrong. Each is the
// function that logs it and its text.
struct NormalErrorLine {
  const char* function;
  const char* text;
};
constexpr NormalErrorLine kNormalErrorLines[] = {
    // The data report's files do not exist before a report was ever kept
    // (the first start).
    {"LoadDataFromFile", "|read file failed, file name: /nerova_report\n"},
    {"LoadDataFromFile", "|read file failed, file name: /nerova_api_report\n"},
    // No conversation group was ever saved (the first start).
    {"OnLoadConversationGroupList", "|error_code:7011|error_message:not found\n"},
    // A conversation of the server's list without a last message (the group
    // before its first message): the list synchronisation hands its last
    // message on to be stored all the same.
    {"OnSaveConversationLastMessage", "|message is null\n"},
};

// Every error-level line |client| logged is one of kNormalErrorLines.
void ExpectOnlyNormalErrorLines(TestClientProcess* client) {
  ASSERT_TRUE(client->Send("log_errors"));
  while (true) {
    const std::optional<std::string> line = client->WaitFor("^(log_error |result log_errors )", kLongWait);
    ASSERT_TRUE(line.has_value()) << client->name();
    if (line->rfind("result ", 0) == 0) return;
    const std::string text = Field(ParseFields(*line), "line");
    bool normal = false;
    for (const NormalErrorLine& known : kNormalErrorLines) {
      normal = normal || (text.find(known.function) != std::string::npos &&
                          text.size() >= std::strlen(known.text) &&
                          text.compare(text.size() - std::strlen(known.text), std::string::npos, known.text) == 0);
    }
    EXPECT_TRUE(normal) << client->name() << " logged at error level: " << text;
  }
}

TEST_P(MessageEndToEndTest, UnreadCountsAfterComingBackAgreeWithWhatWasSent) {
  World(std::string("add_group ") + kTeam + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  auto send = [&](TestClientProcess* from, TestClientProcess* to, const std::string& command) {
    EXPECT_EQ(Field(SendAndWait(from, "send " + command), "code"), "0") << command;
    if (to != nullptr) {
      EXPECT_FALSE(NextMessage(to).empty()) << command;
    }
  };
  send(alice, bob, "c2c bob text text=hi-bob");
  send(bob, alice, "c2c alice text text=hi-alice");
  send(alice, bob, std::string("group ") + kTeam + " text text=hello-team");
  send(bob, alice, std::string("group ") + kTeam + " text text=bob-here");

  ASSERT_EQ(bob->Logout(kLongWait), 0);
  send(alice, nullptr, "c2c bob text text=are-you-there");
  send(alice, nullptr, "c2c bob text text=call-me");
  send(alice, nullptr, std::string("group ") + kTeam + " text text=meeting-at-ten");
  LogIn(bob, "bob");
  // The two C2C messages come back by the synchronisation.
  EXPECT_FALSE(NextMessage(bob).empty());
  EXPECT_FALSE(NextMessage(bob).empty());

  // Three messages of alice's unread in the C2C conversation (bob's reply
  // reads nothing), one in the group (bob's own group message read the
  // group up to it).
  std::map<std::string, ListedConversation> list;
  EXPECT_TRUE(Eventually(bob, [&] {
    list = ListConversations(bob);
    return list["c2c_alice"].unread == 3 && list[std::string("group_") + kTeam].unread == 1;
  })) << "c2c_alice " << list["c2c_alice"].unread << ", group " << list[std::string("group_") + kTeam].unread;
  EXPECT_EQ(list[std::string("group_") + kTeam].name, kTeam);
  // The same name when the conversation is asked for alone.
  ASSERT_TRUE(bob->Send("group_conversation " + std::string(kTeam)));
  EXPECT_EQ(Field(ParseFields(bob->WaitFor("^group_conversation ", kLongWait).value_or("")), "name"), kTeam);

  // The total is reported only once it was asked for since the login; from
  // then on each change is.
  EXPECT_EQ(Count(bob, "event unread_total"), 0u);
  EXPECT_EQ(UnreadTotal(bob), 4);
  send(alice, bob, "c2c bob text text=one-more");
  EXPECT_TRUE(bob->Expect("^event unread_total value=5$", kLongWait));

  // A normal chat, first start included, logs no error it does not mean.
  ExpectOnlyNormalErrorLines(alice);
  ExpectOnlyNormalErrorLines(bob);
}

}  // namespace
}  // namespace e2e_message_test
