// ChatUser: one user of the demo: a nerova-chat process with a home folder
// of its own, driven one command at a time over its standard input. Every
// line it prints reaches the line observer as soon as any wait of the demo
// reads it (the demo shows them tagged with the user's name).
//
// Waits never sleep: they read the child's output until a line matches or
// the deadline passes. Used from the demo's thread. Kills the child at
// destruction if it still runs.
#ifndef NEROVA_EXAMPLES_DEMO_CHAT_USER_H_
#define NEROVA_EXAMPLES_DEMO_CHAT_USER_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing/support/child_process.h"
#include "testing/support/service_endpoint.h"
#include "testing/support/temp_dir.h"

class ChatUser {
 public:
  static constexpr std::chrono::seconds kDeadline{10};

  ChatUser(std::string chat_path, std::string name);

  const std::string& name() const { return name_; }
  nerova::testing::ChildProcess& process() { return child_; }
  // Children whose output is read while this one is awaited.
  void SetAlsoRead(std::vector<nerova::testing::ChildProcess*> others) { also_read_ = std::move(others); }

  // Starts the process and the library in it, pointed at |endpoint|.
  bool Start(const nerova::testing::ServiceEndpoint& endpoint);
  // Sends |command| and waits for "result <name> ..."; the code it carries,
  // nullopt at the deadline or when the client answers "error ...". |line| receives the whole result line.
  std::optional<int> Run(const std::string& command, std::string* line = nullptr);
  // The first unread line that |pattern| finds, within the deadline.
  std::optional<std::string> WaitFor(const std::string& pattern);
  bool Expect(const std::string& pattern) { return WaitFor(pattern).has_value(); }
  // Sends "quit" and waits for the process to exit by itself with 0.
  bool Quit();

 private:
  const std::string chat_path_;
  const std::string name_;
  nerova::testing::TempDir home_;
  nerova::testing::ChildProcess child_;
  std::vector<nerova::testing::ChildProcess*> also_read_;
};

#endif  // NEROVA_EXAMPLES_DEMO_CHAT_USER_H_
