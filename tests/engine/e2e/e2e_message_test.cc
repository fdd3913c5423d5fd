// End to end on the message road (see e2e_message_fixture.h): every element
// kind, C2C and group, checked field by field where it arrives; media
// downloads through the object store; cancel; online-only messages;
// repeated, dropped and reordered pushes; an offline client catching up; a
// receiver killed with SIGKILL; C2C and group history pages; merged
// lists opened by the receiver; no text or signature in the logs; the
// removal of system messages from the server; texts above 100 KiB kept
// whole on both sides; sends the service cannot deliver refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kE2eMessageGroup[] = "@TGS#e2e";

// The fields that the sender's result and the receiver's event share: the
// envelope and every field of the first element.
void ExpectSameMessage(const Fields& sent, const Fields& received, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(received.empty()) << "nothing arrived";
  for (const char* key : {"id", "type", "sender", "receiver", "group", "seq", "random", "time", "client_time",
                          "online", "elements"}) {
    EXPECT_EQ(received.count(key) ? received.at(key) : "<none>", sent.count(key) ? sent.at(key) : "<none>") << key;
  }
  const bool merger = sent.count("e0") && sent.at("e0") == "merger";
  for (const auto& [key, value] : sent) {
    if (key.rfind("e0", 0) != 0) continue;
    // A received merged list stays encoded: inline in the buffer, or on the
    // server under the relay key.
    if (merger && (key == "e0.count" || key == "e0.first" || key == "e0.buffer_len")) continue;
    EXPECT_EQ(received.count(key) ? received.at(key) : "<none>", value) << key;
  }
  EXPECT_EQ(received.at("self"), "0");
  if (merger) {
    const bool relayed = sent.at("e0.key_len") != "0";
    EXPECT_EQ(received.at("e0.buffer_len") != "0", !relayed);
  }
}

// Opens the merged message |id| on |client|: the list holds as many
// messages as were sent, the first with the text sent.
void ExpectSameRelayList(TestClientProcess* client, const std::string& id, const Fields& sent) {
  SCOPED_TRACE("relay list of " + sent.at("e0.title"));
  ASSERT_TRUE(client->Send("relay " + id));
  const Fields result = ParseFields(client->WaitFor("^result relay ", kLongWait).value_or(""));
  ASSERT_EQ(result.count("code") ? result.at("code") : "", "0");
  EXPECT_EQ(result.at("count"), sent.at("e0.count"));
  std::vector<Fields> list;
  for (long i = 0; i < std::stol(result.at("count")); ++i) {
    list.push_back(ParseFields(client->WaitFor("^relay_message ", std::chrono::milliseconds(0)).value_or("")));
  }
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].count("e0.text") ? list[0].at("e0.text") : "<none>", sent.at("e0.first"));
  EXPECT_EQ(list[0].at("sender"), "forwarded");
}

TEST_P(MessageEndToEndTest, EveryElementKindArrivesFieldByFieldInC2CAndGroups) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  TestClientProcess* carol = StartClient("phone-c");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  LogIn(carol, "carol");
  World(std::string("add_group ") + kE2eMessageGroup + " Public alice bob carol");
  // Neither a message text nor a URL's signature reaches the logs at info
  // level or above, on either side, and every push decodes (the receiver
  // logs "error code:6001|error message:decode pb failed" for one that does
  // not).
  for (TestClientProcess* client : {alice, bob, carol}) {
    for (const char* secret : {"hello-bob", "test-signature", "code:6001|"}) {
      client->Send(std::string("log_watch ") + secret);
      ASSERT_TRUE(client->Expect("^result log_watch code=0"));
    }
  }

  const std::string image = WriteFile("photo.png", 40000, 'p');
  const std::string sound = WriteFile("voice.amr", 9000, 's');
  const std::string movie = WriteFile("movie.mp4", 60000, 'm');
  const std::string snapshot = WriteFile("snapshot.jpg", 3000, 'j');
  const std::string document = WriteFile("report.pdf", 12345, 'd');
  const Strings kinds = {
      "text text=hello-bob,\"quoted\"\\and-ünïcode",
      "custom data={\"k\":1} desc=card ext=x1",
      "face index=7 data=smile",
      "location desc=harbour lat=22.500000 lon=-114.250000",
      "image path=" + image,
      "sound path=" + sound + " duration=3",
      "video path=" + movie + " snapshot=" + snapshot + " duration=9",
      "file path=" + document + " name=report.pdf",
      "merger count=3 size=12 title=inline",
      "merger count=20 size=1000 title=relayed",
  };
  for (const std::string& kind : kinds) {
    const Fields sent = SendAndWait(alice, "send c2c bob " + kind);
    ASSERT_EQ(sent.count("code") ? sent.at("code") : "", "0") << kind;
    EXPECT_EQ(sent.at("status"), "2") << kind;
    EXPECT_NE(sent.at("time"), "0") << kind;
    if (kind.find("title=relayed") != std::string::npos) { EXPECT_NE(sent.at("e0.key_len"), "0"); }
    const Fields received = NextMessage(bob);
    ExpectSameMessage(sent, received, "c2c " + kind);
    if (sent.at("e0") == "merger") ExpectSameRelayList(bob, received.at("id"), sent);
  }

  // The media went through the object store: the receiver has their IDs
  // and sizes, and the relayed list only its key.
  alice->Send("send c2c bob image path=" + image);
  const Fields image_sent = ParseFields(alice->WaitFor("^result send ", kLongWait).value_or(""));
  EXPECT_FALSE(image_sent.at("e0.uuid").empty());
  EXPECT_EQ(image_sent.at("e0.size"), "40000");
  EXPECT_EQ(NextMessage(bob).at("e0.size"), "40000");

  // Group messages reach every other member with the group's sequence.
  for (const std::string& kind : {kinds[0], kinds[4], kinds[6], kinds[8]}) {
    const Fields sent = SendAndWait(alice, std::string("send group ") + kE2eMessageGroup + " " + kind);
    ASSERT_EQ(sent.count("code") ? sent.at("code") : "", "0") << kind;
    EXPECT_EQ(sent.at("group"), kE2eMessageGroup);
    ExpectSameMessage(sent, NextMessage(bob), "group to bob " + kind);
    ExpectSameMessage(sent, NextMessage(carol), "group to carol " + kind);
  }
  for (TestClientProcess* client : {alice, bob, carol}) {
    client->Send("log_hits");
    EXPECT_EQ(client->WaitFor("^result log_hits ").value_or(""), "result log_hits value=0") << client->name();
  }
  // Nothing came back to the sender, and nothing arrived twice.
  EXPECT_TRUE(alice->Settle());
  EXPECT_FALSE(alice->WaitFor("^event message ", std::chrono::milliseconds(0)));
  EXPECT_TRUE(bob->Settle());
  EXPECT_TRUE(carol->Settle());
}

TEST_P(MessageEndToEndTest, MediaDownloadsGiveTheSentBytesAndAFailedOneKeepsTheFileThere) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  // Downloads come only from the object store's host.
  World("server_config {\"qorm_download_host_list\":\"localhost\"}");
  LogIn(bob, "bob");

  const std::string image = WriteFile("photo.png", 70000, 'p');
  const std::string document = WriteFile("notes.txt", 5000, 'n');
  const Fields sent_image = SendAndWait(alice, "send c2c bob image path=" + image);
  ASSERT_EQ(sent_image.at("code"), "0");
  const std::string image_id = NextMessage(bob).at("id");
  const Fields sent_file = SendAndWait(alice, "send c2c bob file path=" + document + " name=notes.txt");
  ASSERT_EQ(sent_file.at("code"), "0");
  const std::string file_id = NextMessage(bob).at("id");

  const std::string image_copy = files_.Child("bob-photo.png");
  bob->Send("download " + image_id + " 0 image path=" + image_copy);
  const Fields image_result = ParseFields(bob->WaitFor("^result download ", kLongWait).value_or(""));
  ASSERT_EQ(image_result.at("code"), "0");
  EXPECT_NE(image_result.at("progress"), "0");
  EXPECT_EQ(ReadFile(image_copy), ReadFile(image));

  // The other media kinds, each part to its own file.
  const std::string movie = WriteFile("movie.mp4", 90000, 'm');
  const std::string snapshot = WriteFile("snapshot.jpg", 4000, 'j');
  const std::string sound = WriteFile("voice.amr", 7000, 'v');
  ASSERT_EQ(SendAndWait(alice, "send c2c bob video path=" + movie + " snapshot=" + snapshot + " duration=4").at("code"),
            "0");
  const std::string video_id = NextMessage(bob).at("id");
  ASSERT_EQ(SendAndWait(alice, "send c2c bob sound path=" + sound + " duration=2").at("code"), "0");
  const std::string sound_id = NextMessage(bob).at("id");
  const struct {
    std::string id;
    std::string what;
    std::string original;
  } parts[] = {{video_id, "video", movie}, {video_id, "snapshot", snapshot}, {sound_id, "sound", sound}};
  for (const auto& part : parts) {
    const std::string copy = files_.Child("bob-" + part.what);
    bob->Send("download " + part.id + " 0 " + part.what + " path=" + copy);
    EXPECT_EQ(ParseFields(bob->WaitFor("^result download ", kLongWait).value_or("")).at("code"), "0") << part.what;
    EXPECT_EQ(ReadFile(copy), ReadFile(part.original)) << part.what;
  }

  // A failed download leaves the file that was at the target as it was;
  // the next one replaces it.
  const std::string file_copy = files_.Child("bob-notes.txt");
  std::ofstream(file_copy) << "keep me";
  World("store_fault fail_id 1 404");
  bob->Send("download " + file_id + " 0 file path=" + file_copy);
  EXPECT_EQ(ParseFields(bob->WaitFor("^result download ", kLongWait).value_or("")).at("code"), "6009");
  EXPECT_EQ(ReadFile(file_copy), "keep me");
  bob->Send("download " + file_id + " 0 file path=" + file_copy);
  EXPECT_EQ(ParseFields(bob->WaitFor("^result download ", kLongWait).value_or("")).at("code"), "0");
  EXPECT_EQ(ReadFile(file_copy), ReadFile(document));

  // A URL elsewhere is refused before anything is fetched.
  const long gets = Number(World("store_gets"), "count");
  for (const std::string url : {"http://127.0.0.1:9/qorm/x", "ftp://localhost/qorm/x", "file:///etc/passwd"}) {
    bob->Send("download_url " + url + " path=" + files_.Child("elsewhere"));
    EXPECT_EQ(ParseFields(bob->WaitFor("^result download ", kLongWait).value_or("")).at("code"), "6017") << url;
  }
  EXPECT_EQ(Number(World("store_gets"), "count"), gets);
  EXPECT_EQ(ReadFile(files_.Child("elsewhere")), "");
}

TEST_P(MessageEndToEndTest, ACancelledSendReachesNobodyAndOnlineOnlyMessagesOnlyWhoIsOnline) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");

  // The upload stalls; the send is cancelled while it waits.
  World("store_fault stall 1");
  alice->Send("send c2c bob image path=" + WriteFile("stalled.png", 5000, 's'));
  const Fields sending = ParseFields(alice->WaitFor("^sending ", kLongWait).value_or(""));
  ASSERT_FALSE(sending.at("id").empty());
  alice->Send("cancel " + sending.at("id"));
  EXPECT_EQ(ParseFields(alice->WaitFor("^result send ", kLongWait).value_or("")).at("code"), "8021");
  EXPECT_EQ(ParseFields(alice->WaitFor("^result cancel ", kLongWait).value_or("")).at("code"), "0");
  World("store_release");
  // A send the service refuses ends failed and reaches nobody either.
  World("fail_send 20003 refused");
  const Fields refused = SendAndWait(alice, "send c2c bob text text=refused");
  World("fail_send 0");
  EXPECT_EQ(refused.at("code"), "20003");
  EXPECT_EQ(refused.at("status"), "3");
  ASSERT_EQ(SendAndWait(alice, "send c2c bob text text=after-cancel").at("code"), "0");
  EXPECT_EQ(NextMessage(bob).at("e0.text"), "after-cancel");

  // Online only: bob is online and gets it; carol is not, and never does.
  const Fields typing = SendAndWait(alice, "send c2c bob text text=typing online=1");
  ASSERT_EQ(typing.at("code"), "0");
  const Fields arrived = NextMessage(bob);
  EXPECT_EQ(arrived.at("e0.text"), "typing");
  EXPECT_EQ(arrived.at("online"), "1");
  World(std::string("add_group ") + kE2eMessageGroup + " Public alice bob carol");
  const Fields group_typing = SendAndWait(alice, std::string("send group ") + kE2eMessageGroup + " text text=typing online=1");
  ASSERT_EQ(group_typing.at("code"), "0");
  const Fields group_arrived = NextMessage(bob);
  EXPECT_EQ(group_arrived.at("e0.text"), "typing");
  EXPECT_EQ(group_arrived.at("online"), "1");
  EXPECT_EQ(group_arrived.at("group"), kE2eMessageGroup);
  ASSERT_EQ(SendAndWait(alice, "send c2c carol text text=typing online=1").at("code"), "0");
  TestClientProcess* carol = StartClient("phone-c");
  LogIn(carol, "carol");
  ASSERT_EQ(SendAndWait(alice, "send c2c carol text text=hello-carol").at("code"), "0");
  EXPECT_EQ(NextMessage(carol).at("e0.text"), "hello-carol");
  EXPECT_EQ(StoredKeys(carol, "c2c", "alice").size(), 1u);
  // Neither kept by bob nor by the sender; the refused one stays with the
  // sender as failed.
  EXPECT_EQ(StoredKeys(bob, "c2c", "alice").size(), 1u);
  EXPECT_EQ(StoredKeys(bob, "group", kE2eMessageGroup).size(), 0u);
  EXPECT_EQ(StoredKeys(alice, "c2c", "carol").size(), 1u);
  EXPECT_EQ(StoredKeys(alice, "c2c", "bob").size(), 2u);
  EXPECT_TRUE(carol->Settle());
  for (const std::string& line : carol->process().lines()) EXPECT_EQ(line.find("typing"), std::string::npos) << line;
}

TEST_P(MessageEndToEndTest, AnOfflineReceiverCatchesUpInOrderThroughRepeatedDroppedAndReorderedPushes) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  Strings sent_keys;
  Strings sent_texts;
  std::vector<Fields> sent;
  auto send_texts = [&](const std::string& prefix, int count) {
    Strings commands;
    for (int i = 0; i < count; ++i) {
      char text[32];
      std::snprintf(text, sizeof(text), "%s%03d", prefix.c_str(), i);
      commands.push_back(std::string("send c2c bob text text=") + text);
    }
    const std::vector<Fields> results = SendAll(alice, commands);
    EXPECT_EQ(results.size(), commands.size());
    for (const Fields& r : results) {
      EXPECT_EQ(r.at("code"), "0");
      sent_keys.push_back("alice:" + r.at("seq") + ":" + r.at("random"));
      sent_texts.push_back(r.at("e0.text"));
      sent.push_back(r);
    }
  };

  // Every push twice: each message is reported once.
  World("push_faults double=1");
  send_texts("twice", 5);
  // Pushes handled side by side may be reported in any order; each once.
  std::multiset<std::string> twice;
  for (int i = 0; i < 5; ++i) twice.insert(NextMessage(bob)["e0.text"]);
  EXPECT_EQ(twice, std::multiset<std::string>(sent_texts.begin(), sent_texts.end()));
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World("push_counts"), "unacked") == 0; }));
  EXPECT_FALSE(bob->WaitFor("^event message ", std::chrono::milliseconds(0)));
  World("push_faults");

  // Offline during 200 messages: the synchronisation after the login brings
  // them in message order (server time, then the sender's sequence).
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  send_texts("offline", 200);
  std::vector<Fields> offline(sent.begin() + 5, sent.end());
  std::stable_sort(offline.begin(), offline.end(), [](const Fields& a, const Fields& b) {
    const auto key = [](const Fields& f) { return std::make_pair(std::stoull(f.at("time")), std::stoull(f.at("seq"))); };
    return key(a) < key(b);
  });
  LogIn(bob, "bob");
  for (const Fields& expected : offline) {
    const Fields message = NextMessage(bob);
    ASSERT_EQ(message.count("e0.text") ? message.at("e0.text") : "<nothing>", expected.at("e0.text"));
  }

  // Online while pushes are dropped, doubled and held back then released
  // newest first; a push that asks for a synchronisation brings the lost.
  World("push_faults drop=4 double=3 hold=on reverse=on");
  send_texts("faulty", 30);
  World("release_pushes");
  World("push_faults sync=1");
  send_texts("last", 1);
  ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "c2c", "alice").size() >= sent_keys.size(); }));
  const Strings stored = StoredKeys(bob, "c2c", "alice");
  EXPECT_EQ(stored.size(), sent_keys.size());
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), std::set<std::string>(sent_keys.begin(), sent_keys.end()));
  // Every message was reported to the app once.
  std::multiset<std::string> reported;
  for (const std::string& line : bob->process().lines()) {
    if (line.rfind("event message ", 0) != 0) continue;
    const Fields f = ParseFields(line);
    reported.insert(f.at("sender") + ":" + f.at("seq") + ":" + f.at("random"));
  }
  EXPECT_EQ(reported.size(), sent_keys.size());
  for (const std::string& key : sent_keys) EXPECT_EQ(reported.count(key), 1u) << key;
}

TEST_P(MessageEndToEndTest, AReceiverKilledRightAfterAcknowledgingLosesNothingAfterARestart) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  Strings commands;
  for (int i = 0; i < 40; ++i) commands.push_back("send c2c bob text text=kill" + std::to_string(i));
  for (const std::string& command : commands) ASSERT_TRUE(alice->Send(command));
  // Killed as soon as the service has its first acknowledgements, while
  // more pushes are on their way.
  ASSERT_TRUE(Eventually(alice, [&] { return Number(World("push_counts"), "acks") >= 10; }));
  bob->Kill();
  std::vector<Fields> results;
  for (size_t i = 0; i < commands.size(); ++i) {
    results.push_back(ParseFields(alice->WaitFor("^result send ", kLongWait).value_or("")));
    ASSERT_EQ(results.back().at("code"), "0");
  }
  const std::string acked_line = World("acked bob");
  // "acked count=<n> <key> ...": the keys of what bob acknowledged.
  const Strings words = SplitKeys(acked_line, ' ');
  ASSERT_GE(words.size(), 12u) << acked_line;
  const Strings acked(words.begin() + 2, words.end());

  Restart(bob, "phone-b", "bob");
  ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "c2c", "alice").size() >= commands.size(); }));
  const Strings stored = StoredKeys(bob, "c2c", "alice");
  std::multiset<std::string> stored_set(stored.begin(), stored.end());
  EXPECT_EQ(stored.size(), commands.size());
  for (const std::string& key : acked) EXPECT_EQ(stored_set.count(key), 1u) << key;
  for (const Fields& r : results) EXPECT_EQ(stored_set.count("alice:" + r.at("seq") + ":" + r.at("random")), 1u);
}

TEST_P(MessageEndToEndTest, GroupHistoryPagesMergeStoredAndCloudMessagesInOrder) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  World(std::string("add_group ") + kE2eMessageGroup + " Public alice bob");
  // The text the group's each sequence holds, as the service answered.
  std::map<long, std::string> by_sequence;
  auto send_all = [&](const Strings& commands) {
    const std::vector<Fields> results = SendAll(alice, commands);
    for (const Fields& r : results) by_sequence[std::stol(r.at("seq"))] = r.at("e0.text");
    return results.size();
  };
  Strings commands;
  for (int i = 0; i < 10; ++i) commands.push_back(std::string("send group ") + kE2eMessageGroup + " text text=early" + std::to_string(i));
  ASSERT_EQ(send_all(commands), 10u);
  // Bob comes online after the first ten: only the next five reach his
  // store by push.
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  commands.clear();
  for (int i = 0; i < 5; ++i) commands.push_back(std::string("send group ") + kE2eMessageGroup + " text text=late" + std::to_string(i));
  ASSERT_EQ(send_all(commands), 5u);
  ASSERT_EQ(by_sequence.size(), 15u);
  ASSERT_EQ(by_sequence.begin()->first, 1);
  ASSERT_EQ(by_sequence.rbegin()->first, 15);
  std::set<std::string> late;
  for (int i = 0; i < 5; ++i) late.insert(NextMessage(bob)["e0.text"]);
  EXPECT_EQ(late, std::set<std::string>({"late0", "late1", "late2", "late3", "late4"}));
  // Stored: the five pushed and the group's last message before them, which
  // came with the conversation list.
  EXPECT_EQ(StoredKeys(bob, "group", kE2eMessageGroup).size(), 6u);

  // Pages run newest first, the stored six and then the cloud's.
  auto page = [&](const std::string& command, std::vector<Fields>* messages) {
    bob->Send(command);
    const Fields result = ParseFields(bob->WaitFor("^result history ", kLongWait).value_or(""));
    for (long i = 0; i < std::stol(result.at("count")); ++i) {
      messages->push_back(ParseFields(bob->WaitFor("^history_message ", std::chrono::milliseconds(0)).value_or("")));
    }
    return result.at("code");
  };
  std::vector<Fields> first;
  ASSERT_EQ(page(std::string("history group ") + kE2eMessageGroup + " count=8", &first), "0");
  ASSERT_EQ(first.size(), 8u);
  std::vector<Fields> second;
  ASSERT_EQ(page(std::string("history group ") + kE2eMessageGroup + " count=8 from=" + first.back().at("id"), &second), "0");
  ASSERT_EQ(second.size(), 7u);
  std::vector<Fields> all = first;
  all.insert(all.end(), second.begin(), second.end());
  // Newest first, every sequence once, each with its own text.
  for (size_t i = 0; i < all.size(); ++i) {
    const long sequence = 15 - static_cast<long>(i);
    EXPECT_EQ(all[i].at("seq"), std::to_string(sequence)) << i;
    EXPECT_EQ(all[i].at("e0.text"), by_sequence[sequence]) << i;
  }
}

TEST_P(MessageEndToEndTest, C2CHistoryPagesMergeStoredAndCloudMessagesInOrder) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  std::vector<Fields> sent;
  auto send = [&](const std::string& prefix, int count) {
    Strings commands;
    for (int i = 0; i < count; ++i) commands.push_back("send c2c bob text text=" + prefix + std::to_string(i));
    const std::vector<Fields> results = SendAll(alice, commands);
    sent.insert(sent.end(), results.begin(), results.end());
    for (int i = 0; i < count; ++i) EXPECT_FALSE(NextMessage(bob).empty());
  };
  // Ten messages arrive and bob deletes them here; the server keeps them.
  send("early", 10);
  bob->Send("clear c2c alice");
  ASSERT_TRUE(bob->Expect("^result clear code=0", kLongWait));
  EXPECT_TRUE(StoredKeys(bob, "c2c", "alice").empty());
  send("late", 3);
  EXPECT_EQ(StoredKeys(bob, "c2c", "alice").size(), 3u);

  // Newest first: the three stored, then the cloud's, page after page.
  std::sort(sent.begin(), sent.end(), [](const Fields& a, const Fields& b) {
    const auto key = [](const Fields& f) { return std::make_pair(std::stoull(f.at("time")), std::stoull(f.at("seq"))); };
    return key(b) < key(a);
  });
  std::vector<Fields> pages;
  std::string from;
  for (int page = 0; page < 3 && pages.size() < sent.size(); ++page) {
    bob->Send("history c2c alice count=5" + (from.empty() ? std::string() : " from=" + from));
    const Fields result = ParseFields(bob->WaitFor("^result history ", kLongWait).value_or(""));
    ASSERT_EQ(result.count("code") ? result.at("code") : "", "0");
    for (long i = 0; i < std::stol(result.at("count")); ++i) {
      pages.push_back(ParseFields(bob->WaitFor("^history_message ", std::chrono::milliseconds(0)).value_or("")));
    }
    ASSERT_FALSE(pages.empty());
    from = pages.back().at("id");
  }
  ASSERT_EQ(pages.size(), sent.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].at("id"), sent[i].at("id")) << i;
    EXPECT_EQ(pages[i].at("e0.text"), sent[i].at("e0.text")) << i;
  }
}

TEST_P(MessageEndToEndTest, SystemMessagesAreRemovedFromTheServerOnceSynchronised) {
  // While bob is away: two system messages among ordinary ones.
  const long sys1 = Number(World("deliver_c2c alice bob sub=92 text=notice"), "random");
  World("deliver_c2c alice bob text=plain");
  const long sys2 = Number(World("deliver_c2c alice bob sub=20 text=tips"), "random");
  ASSERT_GT(sys1, 0);
  ASSERT_GT(sys2, 0);
  EXPECT_EQ(Number(World("sync_queue bob"), "listed"), 3);

  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  EXPECT_EQ(NextMessage(bob).at("e0.text"), "plain");
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World("removed bob"), "count") == 2; }));
  const std::string removed = World("removed bob");
  EXPECT_NE(removed.find(":" + std::to_string(sys1)), std::string::npos) << removed;
  EXPECT_NE(removed.find(":" + std::to_string(sys2)), std::string::npos) << removed;
  EXPECT_EQ(Number(removed, "requests"), 1);
  // The ordinary message stays for bob's other devices.
  EXPECT_EQ(Number(World("sync_queue bob"), "listed"), 1);
  EXPECT_EQ(Number(World("sync_queue bob"), "stored"), 3);

  // A second device of bob gets only the ordinary one.
  TestClientProcess* tablet = StartClient("tablet-b");
  LogIn(tablet, "bob");
  EXPECT_EQ(NextMessage(tablet).at("e0.text"), "plain");
  EXPECT_TRUE(tablet->Settle());
}

// A multiple push and a synchronisation page, each of 1,500 messages: the
// push is acknowledged and the cookie moves past them only with every one
// stored. Against the in-process service only: the service process runs the
// same service code, so a second host would repeat half a minute of the
// client's storing and prove nothing more.
class MessageVolumeEndToEndTest : public MessageEndToEndTest {};

TEST_P(MessageVolumeEndToEndTest, PushesAndSynchronisationPagesOfFifteenHundredArriveWhole) {
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  World("deliver_c2c alice bob text=pushed count=1500");
  // Waited for message by message as the app hears them, rather than by
  // asking for the stored list again and again, which would compete with the
  // storing it waits for.
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(bob->Expect("^event message ", kLongWait)) << i;
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World("push_counts"), "acks") >= 1; }));
  ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "c2c", "alice").size() >= 1500; }));
  EXPECT_EQ(StoredKeys(bob, "c2c", "alice").size(), 1500u);

  ASSERT_EQ(bob->Logout(kLongWait), 0);
  World("sync_page 2000");
  World("deliver_c2c alice bob text=synced count=1500");
  LogIn(bob, "bob");
  // The end of the login's synchronisation (conversations, unread counts)
  // does not wait for the message pages, which are still being stored.
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(bob->Expect("^event message ", kLongWait)) << i;
  ASSERT_TRUE(Eventually(bob, [&] { return StoredKeys(bob, "c2c", "alice").size() >= 3000; }));
  EXPECT_EQ(StoredKeys(bob, "c2c", "alice").size(), 3000u);
}

// At the limits of a send: a text of 100 KiB or 150,000 characters, C2C
// and to a group, is kept and shown whole by the sender and the receiver,
// live and after both restart; a message without elements, a send to a
// group that does not exist and one to a user that does not exist are
// refused, the app hears the failure, and the receiver gets nothing.
constexpr char kLimitsGroup[] = "@TGS#limits";

// The messages of |client|'s local history of one conversation: ID -> the
// fields of the message.
std::map<std::string, Fields> LocalHistory(TestClientProcess* client, const std::string& type,
                                           const std::string& peer) {
  std::map<std::string, Fields> out;
  if (!client->Send("history " + type + " " + peer + " count=20 cloud=0")) return out;
  while (true) {
    const std::optional<std::string> line = client->WaitFor("^(history_message |result history )", kLongWait);
    if (!line || line->rfind("result ", 0) == 0) {
      EXPECT_NE(line.value_or("").find(" code=0"), std::string::npos) << line.value_or("no answer");
      return out;
    }
    const Fields fields = ParseFields(*line);
    out[Field(fields, "id")] = fields;
  }
}

// A text of |size| bytes, the same on every side: its length and checksum.
void ExpectWholeText(const Fields& message, size_t size, const Fields& sent, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_FALSE(message.empty()) << "not there";
  EXPECT_EQ(Field(message, "elements"), "1");
  EXPECT_EQ(Field(message, "e0"), "text");
  EXPECT_EQ(Field(message, "e0.text_len"), std::to_string(size));
  EXPECT_EQ(Field(message, "e0.text_sum"), Field(sent, "e0.text_sum"));
}

TEST_P(MessageEndToEndTest, ALargeTextIsKeptAndDeliveredOnBothSidesAndSurvivesARestart) {
  auto [alice, bob] = LogInPair(kLimitsGroup);

  struct Sent {
    std::string type;
    std::string peer_of_alice;
    std::string peer_of_bob;
    size_t size;
    Fields fields;
  };
  std::vector<Sent> sent;
  for (size_t size : {size_t{100} * 1024, size_t{150000}}) {
    for (const auto& [type, to] : {std::pair<std::string, std::string>{"c2c", "bob"}, {"group", kLimitsGroup}}) {
      const std::string what = type + " " + std::to_string(size);
      const Fields result = SendAndWait(alice, "send " + type + " " + to + " text size=" + std::to_string(size));
      ASSERT_EQ(Field(result, "code"), "0") << what;
      EXPECT_EQ(Field(result, "status"), "2") << what;
      ExpectWholeText(result, size, result, "sender's result " + what);
      const Fields received = NextMessage(bob);
      EXPECT_EQ(Field(received, "id"), Field(result, "id")) << what;
      ExpectWholeText(received, size, result, "receiver's event " + what);
      sent.push_back(Sent{type, to, type == "c2c" ? "alice" : kLimitsGroup, size, result});
    }
  }

  // The local histories (no cloud) hold every one whole, also after both
  // clients restart over their folders.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      ASSERT_TRUE(alice->Quit(kLongWait));
      ASSERT_TRUE(bob->Quit(kLongWait));
      Restart(alice, "phone-a", "alice");
      Restart(bob, "phone-b", "bob");
    }
    for (const Sent& s : sent) {
      const std::string what = (round == 0 ? "live " : "after restart ") + s.type + " " + std::to_string(s.size);
      const std::map<std::string, Fields> mine = LocalHistory(alice, s.type, s.peer_of_alice);
      const std::map<std::string, Fields> theirs = LocalHistory(bob, s.type, s.peer_of_bob);
      const std::string id = Field(s.fields, "id");
      ExpectWholeText(mine.count(id) ? mine.at(id) : Fields(), s.size, s.fields, "sender's history " + what);
      ExpectWholeText(theirs.count(id) ? theirs.at(id) : Fields(), s.size, s.fields, "receiver's history " + what);
    }
  }
  // Nothing arrived twice.
  EXPECT_TRUE(bob->Settle());
  EXPECT_FALSE(bob->WaitFor("^event message ", std::chrono::milliseconds(0)));
}

TEST_P(MessageEndToEndTest, SendsThatCannotBeDeliveredAreRefusedAndTheReceiverGetsNothing) {
  auto [alice, bob] = LogInPair(kLimitsGroup);

  struct Case {
    std::string command;
    std::string code;
  };
  const std::vector<Case> cases = {
      // A message without elements, as an app's empty text message is.
      {"send c2c bob none", "6017"},
      {std::string("send group ") + kLimitsGroup + " none", "6017"},
      // Groups the service does not hold: it refuses them as a real server.
      {"send group no_such_group text text=lost", "10015"},
      {"send group @TGS#999 text text=lost", "10015"},
      {"send group ../../x text text=lost", "10015"},
      // A user that does not exist has no tiny ID: the send never leaves.
      {"send c2c nobody_at_all text text=lost", "6017"},
  };
  for (const Case& c : cases) {
    const Fields result = SendAndWait(alice, c.command);
    EXPECT_EQ(Field(result, "code"), c.code) << c.command;
  }
  EXPECT_EQ(Number(World("send_counts alice"), "stored"), 0);

  // The next messages Bob gets are the ones sent after: nothing came
  // before them.
  for (const std::string& to : {std::string("c2c bob"), std::string("group ") + kLimitsGroup}) {
    const Fields marker = SendAndWait(alice, "send " + to + " text text=after");
    ASSERT_EQ(Field(marker, "code"), "0") << to;
    EXPECT_EQ(Field(NextMessage(bob), "id"), Field(marker, "id")) << to;
  }
  EXPECT_EQ(Count(bob, "event message "), 2u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, MessageVolumeEndToEndTest, ::testing::Values(Host::kInProcess),
                         [](const ::testing::TestParamInfo<Host>&) { return "InProcess"; });
INSTANTIATE_TEST_SUITE_P(Hosts, MessageEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
