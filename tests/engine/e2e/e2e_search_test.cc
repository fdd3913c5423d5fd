// End to end message search (see e2e_message_fixture.h): what one user sent
// is found by the other in the local store and on the server, per
// conversation and inside one conversation; another device of the user
// finds it on the server and keeps it; a refused cloud search fails until
// one has succeeded on that device, and then answers from the local store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kE2eSearchGroup[] = "@TGS#search";

struct SearchAnswer {
  Fields result;
  // "<conversation>:<count>" per item, and the text of each message.
  std::vector<std::string> items;
  std::vector<std::string> texts;
};

SearchAnswer RunSearch(TestClientProcess* client, const std::string& command) {
  SearchAnswer answer;
  const std::string name = command.substr(0, command.find(' '));
  if (!client->Send(command)) return answer;
  for (;;) {
    const std::optional<std::string> line =
        client->WaitFor("^(search_item |search_message |result " + name + " )", kLongWait);
    if (!line) break;
    Fields fields = ParseFields(*line);
    if (line->rfind("search_item ", 0) == 0) {
      answer.items.push_back(fields["conversation"] + ":" + fields["count"]);
    } else if (line->rfind("search_message ", 0) == 0) {
      answer.texts.push_back(fields["e0.text"]);
    } else {
      answer.result = std::move(fields);
      break;
    }
  }
  return answer;
}

class SearchEndToEndTest : public MessageEndToEndTest {};

TEST_P(SearchEndToEndTest, SearchesFindWhatThePeerSentLocallyAndOnTheServer) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  World(std::string("add_group ") + kE2eSearchGroup + " Public alice bob");

  // The cloud searches end their window a minute after the service stamped
  // the messages: a client's reading of the server time may lag the stamp
  // by a second.
  std::string position;
  for (const char* text : {"mango-salsa", "Mango-pie"}) {
    ASSERT_EQ(SendAndWait(bob, std::string("send c2c alice text text=") + text).at("code"), "0");
    const Fields received = NextMessage(alice);
    ASSERT_EQ(received.at("e0.text"), text);
    position = " position=" + std::to_string(std::stoull(received.at("time")) + 60);
  }
  ASSERT_EQ(SendAndWait(bob, std::string("send group ") + kE2eSearchGroup + " text text=mango-juice").at("code"), "0");
  ASSERT_EQ(NextMessage(alice).at("e0.text"), "mango-juice");

  // Alice's own store: one item per conversation (sent within the same
  // second, so in either order).
  SearchAnswer local = RunSearch(alice, "search_local mango");
  EXPECT_EQ(local.result["code"], "0");
  EXPECT_EQ(local.result["total"], "2");
  std::sort(local.items.begin(), local.items.end());
  EXPECT_EQ(local.items, (std::vector<std::string>{"c2c_bob:2", std::string("group_") + kE2eSearchGroup + ":1"}));
  SearchAnswer both = RunSearch(alice, "search_local mango pie all=1 c2c=bob");
  EXPECT_EQ(both.texts, (std::vector<std::string>{"Mango-pie"}));

  // A second device of alice asks the server, and keeps what it found.
  TestClientProcess* tablet = StartClient("tablet-a");
  LogIn(tablet, "alice");
  World("refuse_search 70001 busy");
  SearchAnswer refused = RunSearch(tablet, "search_cloud mango c2c=bob count=5" + position);
  EXPECT_EQ(refused.result["code"], "70001");
  EXPECT_EQ(refused.result["message"], "busy");
  World("refuse_search 0");
  SearchAnswer cloud = RunSearch(tablet, "search_cloud mango c2c=bob count=5" + position);
  EXPECT_EQ(cloud.result["code"], "0");
  EXPECT_EQ(cloud.result["total"], "2");
  EXPECT_EQ(cloud.items, (std::vector<std::string>{"c2c_bob:2"}));
  EXPECT_EQ(cloud.texts.size(), 2u);
  EXPECT_FALSE(cloud.result["cursor"].empty());
  SearchAnswer kept = RunSearch(tablet, "search_local mango c2c=bob");
  EXPECT_EQ(kept.result["total"], "2");

  // Once a search succeeded here, a refused one answers from the store.
  World("refuse_search 70001 busy");
  SearchAnswer fallback = RunSearch(tablet, "search_cloud mango c2c=bob count=5" + position);
  EXPECT_EQ(fallback.result["code"], "0");
  EXPECT_EQ(fallback.texts.size(), 2u);
  World("refuse_search 0");

  // The sender's own search of all conversations on the server.
  SearchAnswer sender = RunSearch(bob, "search_cloud mango count=10" + position);
  EXPECT_EQ(sender.result["code"], "0");
  EXPECT_EQ(sender.result["total"], "2");
  EXPECT_EQ(sender.items.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SearchEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
