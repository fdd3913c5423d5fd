// ChildProcess: a program run as a child of the test (or the demo) and
// talked to one line at a time: the parent writes to its standard input and
// reads its standard output; its standard error is the parent's.
//
//   ChildProcess child;
//   ASSERT_TRUE(child.Start(path, {"--commands"}, {"HOME=/tmp/x"}));
//   child.WriteLine("login alice sig");
//   auto line = child.WaitForLine(std::regex("^result login "), std::chrono::seconds(5));
//
// Waiting never sleeps: it polls the pipes until a line matches or the
// deadline passes. A line that matches is consumed; lines that do not match
// stay for later waits, so events of one client may arrive in any order
// without a wait missing one. Every line read is also kept in lines(), in
// order, and handed to the line observer as soon as it is read, which is how
// the demo prints events as they arrive; a wait may read the pipes of other
// children too (|also_read|), so their lines reach their observers without
// delay.
//
// The destructor kills the child (SIGKILL) and reaps it. SIGPIPE is ignored
// in the parent once a child starts, so writing to a child that died fails
// instead of killing the parent.
//
// One thread at a time: the owner's. Not copyable.
#ifndef NEROVA_TESTING_SUPPORT_CHILD_PROCESS_H_
#define NEROVA_TESTING_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace nerova::testing {

class ChildProcess {
 public:
  using LineObserver = std::function<void(const std::string& line)>;

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts |path| with |args| (argv[1..]) and the parent's environment with
  // |environment| ("NAME=value") put over it. False when the program cannot
  // be started or a child already runs.
  bool Start(const std::string& path, const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {});
  // Called with each line read, on the thread that reads.
  void SetLineObserver(LineObserver observer) { observer_ = std::move(observer); }

  // Writes |line| and a line break; false when the child's input is closed.
  bool WriteLine(const std::string& line);
  // The child reads end-of-file next.
  void CloseInput();

  // The first line not yet consumed that |pattern| finds (std::regex_search),
  // now consumed. nullopt when the deadline passes first, or when the child
  // closed its output and no line read matches.
  std::optional<std::string> WaitForLine(const std::regex& pattern, std::chrono::milliseconds timeout,
                                         const std::vector<ChildProcess*>& also_read = {});
  // The same with |pattern| given as the text of an ECMAScript regular
  // expression. A pattern anchored at the start ("^result send ") first
  // compares its literal beginning, so the hundreds of lines that a busy
  // client leaves unconsumed cost a string compare each rather than a
  // regular expression search, which is slow in a sanitized debug build.
  std::optional<std::string> WaitForLine(const std::string& pattern, std::chrono::milliseconds timeout,
                                         const std::vector<ChildProcess*>& also_read = {});
  // The text that every line |pattern| finds starts with: the literal
  // characters after a leading "^" (empty when there is none, or when the
  // pattern has an alternative that could match elsewhere).
  static std::string AnchoredPrefix(const std::string& pattern);
  // Reads whatever the pipes of |children| hold, waiting at most |timeout|
  // for the first byte; their observers hear every line.
  static void Pump(const std::vector<ChildProcess*>& children, std::chrono::milliseconds timeout);

  // Consumes every line read so far: later waits see only newer lines.
  void DiscardUnconsumed() { unconsumed_.clear(); }
  // Every line read so far, in order (consumed or not).
  const std::vector<std::string>& lines() const { return lines_; }
  // Whether the child closed its standard output.
  bool output_closed() const { return stdout_fd_ < 0; }

  // The exit status (or 128 + the signal that ended it) once the child has
  // exited, its output read up to then; nullopt when it still runs at the
  // deadline.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // Ends the child at once (SIGKILL) and reaps it; nothing when none runs.
  void Kill();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  // WaitForLine with |prefix| as a first check before |pattern|.
  std::optional<std::string> WaitForMatch(const std::string& prefix, const std::regex& pattern,
                                          std::chrono::milliseconds timeout, const std::vector<ChildProcess*>& also_read);
  // Reads what the output pipe holds now; closes it at end-of-file.
  void ReadAvailable();
  void CloseFd(int* fd);
  void Reap(int status);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::optional<int> exit_status_;
  std::string partial_;
  std::vector<std::string> lines_;
  // Lines read and not consumed by a wait, oldest first.
  std::deque<std::string> unconsumed_;
  LineObserver observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_CHILD_PROCESS_H_
