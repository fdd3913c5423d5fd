// nerova-demo: two people chat through the public C++ interface, against
// the local test service. The library is process-wide, so each user is a
// process of its own (nerova-chat, written against <nerova/...> only, each
// with its own home folder); the service runs as nerova-testserver on
// 127.0.0.1. Every line a child prints is shown as it arrives, tagged with
// who printed it:
//   1. the server starts, takes the accounts alice and bob and the group
//      "team" of both;
//   2. alice and bob start and log in;
//   3. they exchange one-to-one messages, then messages in the group; each
//      message is printed by its receiver as it arrives;
//   4. bob logs out; alice writes to him and to the group;
//   5. bob logs in again and catches up by synchronisation;
//   6. each prints the conversation list with unread counts (bob's must
//      agree with what he missed, and his total with his list), pins one
//      conversation, clears the unread count of another, and prints the list
//      again;
//   7. both quit, then the server stops.
// Prints a summary ending "demo: ok"; exits 1 when a step fails or misses
// its deadline.
//
//   nerova-demo [--testserver PATH] [--chat PATH]
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "examples/demo/chat_user.h"
#include "testing/support/test_server_process.h"

namespace {

using nerova::testing::ChildProcess;
using nerova::testing::TestServerProcess;

void Say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// A fresh signature per run; it goes to the server and the client over
// their pipes and is never printed.
std::string RandomSignature() {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string sig;
  for (int i = 0; i < 32; ++i) sig += kHex[random() % 16];
  return sig;
}

class Steps {
 public:
  // Counts a failure of |what| when |ok| is false; returns |ok|.
  bool Check(bool ok, const std::string& what) {
    if (!ok) {
      ++failures_;
      Say("demo: FAILED: " + what);
    }
    return ok;
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

// "code=<n> message=<text>" of a result line, its text unescaped.
std::string Unescaped(const std::string& line) {
  const size_t at = line.find("code=");
  std::string out;
  for (size_t i = at == std::string::npos ? line.size() : at; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      out += next == 's' ? ' ' : next == 'n' ? '\n' : next;
    } else {
      out += line[i];
    }
  }
  return out;
}

// |text| matched literally inside a regular expression.
std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

// The line a receiver prints for a message (the text ends the line).
std::string Received(const std::string& kind, const std::string& from, const std::string& text,
                     const std::string& group = "") {
  return "^recv " + kind + (group.empty() ? "" : " group=" + group) + " from=" + from + " text=" + Literal(text) +
         "$";
}

}  // namespace

int main(int argc, char** argv) {
  std::string server_path = NEROVA_TESTSERVER_PATH;
  std::string chat_path = NEROVA_CHAT_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--testserver") == 0) server_path = argv[i + 1];
    if (std::strcmp(argv[i], "--chat") == 0) chat_path = argv[i + 1];
  }
  Steps steps;

  Say("== 1. the server, the accounts and the group");
  TestServerProcess server(server_path);
  ChatUser alice(chat_path, "alice");
  ChatUser bob(chat_path, "bob");
  std::vector<ChildProcess*> everyone = {&server.process(), &alice.process(), &bob.process()};
  server.process().SetLineObserver([](const std::string& line) { Say("  [server] " + line); });
  for (ChatUser* user : {&alice, &bob}) {
    const std::string tag = "  [" + user->name() + "] ";
    user->process().SetLineObserver([tag](const std::string& line) { Say(tag + line); });
    user->SetAlsoRead(everyone);
  }
  server.SetAlsoRead(everyone);
  if (!steps.Check(server.Start(), "nerova-testserver did not start (" + server_path + ")")) return 1;
  const std::string alice_sig = RandomSignature();
  const std::string bob_sig = RandomSignature();
  if (!steps.Check(server.AddUser("alice", alice_sig) && server.AddUser("bob", bob_sig) &&
                       server.Command("add_group team Public alice bob", "add_group ok").has_value(),
                   "accounts and group not made")) {
    return 1;
  }

  Say("== 2. alice and bob start and log in");
  auto log_in = [&](ChatUser* user, const std::string& sig) {
    return steps.Check(user->Run("login " + user->name() + " " + sig) == 0 && user->Expect("^event sync_finish$"),
                       user->name() + " did not log in");
  };
  bool ok = steps.Check(alice.Start(server.endpoint()), "alice did not start and connect") &&
            steps.Check(bob.Start(server.endpoint()), "bob did not start and connect") && log_in(&alice, alice_sig) &&
            log_in(&bob, bob_sig);

  int delivered = 0;
  // |from| sends |text|; |to| prints it as it arrives.
  auto message = [&](ChatUser* from, ChatUser* to, const std::string& text, bool in_group) {
    const std::string command = in_group ? "send_group team " + text : "send_c2c " + to->name() + " " + text;
    const bool sent = steps.Check(from->Run(command) == 0, from->name() + " could not send \"" + text + "\"");
    const bool received =
        sent && steps.Check(to->Expect(Received(in_group ? "group" : "c2c", from->name(), text, in_group ? "team" : "")),
                            to->name() + " did not receive \"" + text + "\"");
    delivered += received ? 1 : 0;
    return received;
  };
  if (ok) {
    Say("== 3. one-to-one, then in the group");
    ok = message(&alice, &bob, "hi bob", false) && message(&bob, &alice, "hi alice, how are you?", false) &&
         message(&alice, &bob, "hello team", true) && message(&bob, &alice, "bob here too", true);
  }

  int caught_up = 0;
  if (ok) {
    Say("== 4. bob goes offline; alice writes to him and to the group");
    ok = steps.Check(bob.Run("logout") == 0, "bob did not log out");
    const std::vector<std::pair<std::string, bool>> offline = {
        {"are you there?", false}, {"call me when you are back", false}, {"team meeting at ten", true}};
    for (const auto& [text, in_group] : offline) {
      ok = ok && steps.Check(alice.Run(in_group ? "send_group team " + text : "send_c2c bob " + text) == 0,
                             "alice could not send \"" + text + "\"");
    }
    Say("== 5. bob comes back and catches up");
    ok = ok && log_in(&bob, bob_sig);
    // One-to-one messages come back through the message synchronisation and
    // are printed as received; the group's synchronised conversation shows
    // its latest message.
    for (const auto& [text, in_group] : offline) {
      if (in_group) continue;
      const bool got = ok && steps.Check(bob.Expect(Received("c2c", "alice", text)),
                                         "bob did not catch up on \"" + text + "\"");
      caught_up += got ? 1 : 0;
    }
    ok = ok && steps.Check(bob.Run("list") == 0, "bob could not list the conversations");
    const bool group_current =
        ok && steps.Check(bob.Expect("^conversation id=group_team .* last=team\\\\smeeting\\\\sat\\\\sten$"),
                          "bob's group conversation does not show the message he missed");
    caught_up += group_current ? 1 : 0;
  }

  std::vector<std::string> cleared;
  if (ok) {
    Say("== 6. conversation lists, a pin, a cleared unread count");
    struct Plan {
      ChatUser* user;
      std::string pin;
      std::string clear;
    };
    for (const Plan& plan : {Plan{&alice, "c2c_bob", "group_team"}, Plan{&bob, "group_team", "c2c_alice"}}) {
      ChatUser* user = plan.user;
      // Only this list's lines are looked at.
      user->process().DiscardUnconsumed();
      ok = ok && steps.Check(user->Run("list") == 0, user->name() + " could not list the conversations");
      ok = ok && steps.Check(user->Run("unread") == 0, user->name() + " could not count the unread messages");
      if (ok && user == &bob) {
        // What bob has not read: alice's three one-to-one messages (his
        // reply reads none of them) and the group message after his own;
        // the group under the name it was made with; the total of both.
        steps.Check(bob.Expect("^conversation id=c2c_alice .* unread=3 "), "bob's list does not show 3 unread from alice");
        steps.Check(bob.Expect("^conversation id=group_team name=team unread=1 "),
                    "bob's list does not show the group team with 1 unread");
        steps.Check(bob.Expect("^unread_total count=4$"), "bob's unread total is not 4");
      }
      ok = ok && steps.Check(user->Run("pin " + plan.pin) == 0, user->name() + " could not pin " + plan.pin);
      std::string line;
      const auto code = ok ? user->Run("clear " + plan.clear, &line) : std::nullopt;
      ok = ok && steps.Check(code == 0, user->name() + " could not clear the unread count of " + plan.clear + " (" +
                                            (code ? Unescaped(line) : "no answer") + ")");
      // The list printed after the changes shows them: only its own lines
      // are looked at.
      user->process().DiscardUnconsumed();
      ok = ok && steps.Check(user->Run("list") == 0, user->name() + " could not list the conversations again");
      ok = ok && steps.Check(user->Expect("^conversation id=" + plan.pin + " .* pinned=1 "),
                             user->name() + "'s list does not show " + plan.pin + " pinned");
      ok = ok && steps.Check(user->Expect("^conversation id=" + plan.clear + " .* unread=0 "),
                             user->name() + "'s list does not show " + plan.clear + " read");
      if (ok) cleared.push_back(user->name() + " pinned " + plan.pin + " and read " + plan.clear);
    }
  }

  Say("== 7. shutting down");
  int clean = 0;
  for (ChatUser* user : {&alice, &bob}) {
    if (!user->process().running()) continue;
    clean += steps.Check(user->Quit(), user->name() + " did not shut down cleanly") ? 1 : 0;
  }
  const bool server_stopped = steps.Check(server.Stop(), "nerova-testserver did not stop cleanly");

  Say("");
  Say("demo summary:");
  Say("  users, each a nerova-chat process on the public C++ interface: 2");
  Say("  messages delivered while both were online: " + std::to_string(delivered) + " of 4");
  Say("  messages bob caught up on after coming back: " + std::to_string(caught_up) +
      " of 3 (two one-to-one messages received, the group's latest message in his list)");
  for (const std::string& change : cleared) Say("  " + change);
  Say("  clients shut down cleanly: " + std::to_string(clean) + " of 2; server stopped: " +
      (server_stopped ? "yes" : "no"));
  const bool all_ok = ok && steps.failures() == 0;
  Say(all_ok ? "demo: ok" : "demo: " + std::to_string(steps.failures()) + " step(s) failed");
  return all_ok ? 0 : 1;
}
