#include "testing/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <string_view>

extern char** environ;

namespace nerova::testing {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// The parent's environment with |overrides| put over it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> merged;
  auto put = [&](const std::string& entry) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry;
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) put(*e);
  for (const std::string& entry : overrides) put(entry);
  std::vector<std::string> out;
  for (auto& [name, entry] : merged) out.push_back(std::move(entry));
  return out;
}

}  // namespace

ChildProcess::~ChildProcess() {
  Kill();
  CloseFd(&stdin_fd_);
  CloseFd(&stdout_fd_);
}

bool ChildProcess::Start(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment) {
  if (pid_ > 0) return false;
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  std::vector<std::string> argv_text = {path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = MergedEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto 0 and 1 clears close-on-exec there; every pipe end itself is
  // closed at exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Nothing else of the parent goes with the child: a socket of a service
  // running in the parent (Asio does not open them close-on-exec) would
  // otherwise stay open in the child, and a reset or close of it in the
  // parent would never reach its peer.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  pid_ = pid;
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  fcntl(stdout_fd_, F_SETFL, fcntl(stdout_fd_, F_GETFL) | O_NONBLOCK);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  exit_status_.reset();
  return true;
}

bool ChildProcess::WriteLine(const std::string& line) {
  if (stdin_fd_ < 0) return false;
  const std::string text = line + "\n";
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(stdin_fd_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::CloseInput() { CloseFd(&stdin_fd_); }

void ChildProcess::ReadAvailable() {
  char buffer[4096];
  while (stdout_fd_ >= 0) {
    const ssize_t n = read(stdout_fd_, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // EAGAIN: nothing more now
    if (n == 0) {
      CloseFd(&stdout_fd_);
      break;
    }
    partial_.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = partial_.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
      unconsumed_.push_back(line);
      if (observer_) observer_(line);
    }
    partial_.erase(0, start);
  }
  // A last line without its line break counts once the pipe is closed.
  if (stdout_fd_ < 0 && !partial_.empty()) {
    lines_.push_back(partial_);
    unconsumed_.push_back(partial_);
    if (observer_) observer_(partial_);
    partial_.clear();
  }
}

void ChildProcess::Pump(const std::vector<ChildProcess*>& children, std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  std::vector<ChildProcess*> owners;
  for (ChildProcess* child : children) {
    if (child == nullptr || child->stdout_fd_ < 0) continue;
    fds.push_back(pollfd{child->stdout_fd_, POLLIN, 0});
    owners.push_back(child);
  }
  if (fds.empty()) return;
  const int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  if (ready <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents != 0) owners[i]->ReadAvailable();
  }
}

std::optional<std::string> ChildProcess::WaitForLine(const std::regex& pattern, std::chrono::milliseconds timeout,
                                                     const std::vector<ChildProcess*>& also_read) {
  return WaitForMatch(std::string(), pattern, timeout, also_read);
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& pattern, std::chrono::milliseconds timeout,
                                                     const std::vector<ChildProcess*>& also_read) {
  return WaitForMatch(AnchoredPrefix(pattern), std::regex(pattern), timeout, also_read);
}

std::string ChildProcess::AnchoredPrefix(const std::string& pattern) {
  // An alternative anywhere may be a whole branch without the anchor.
  if (pattern.empty() || pattern[0] != '^' || pattern.find('|') != std::string::npos) return std::string();
  static constexpr std::string_view kSpecial = "\\^$.*+?()[]{}";
  std::string prefix;
  size_t i = 1;
  for (; i < pattern.size() && kSpecial.find(pattern[i]) == std::string_view::npos; ++i) prefix += pattern[i];
  // A quantifier that allows none makes the character before it optional.
  if (i < pattern.size() && !prefix.empty() && (pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '{')) {
    prefix.pop_back();
  }
  return prefix;
}

std::optional<std::string> ChildProcess::WaitForMatch(const std::string& prefix, const std::regex& pattern,
                                                      std::chrono::milliseconds timeout,
                                                      const std::vector<ChildProcess*>& also_read) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::vector<ChildProcess*> readers = {this};
  readers.insert(readers.end(), also_read.begin(), also_read.end());
  // Lines are only appended until this wait consumes one, so each line is
  // looked at once per wait, however often the pipes are read.
  size_t checked = 0;
  while (true) {
    ReadAvailable();
    for (; checked < unconsumed_.size(); ++checked) {
      const std::string& line = unconsumed_[checked];
      if (line.compare(0, prefix.size(), prefix) != 0 || !std::regex_search(line, pattern)) continue;
      std::string found = std::move(unconsumed_[checked]);
      unconsumed_.erase(unconsumed_.begin() + static_cast<std::ptrdiff_t>(checked));
      return found;
    }
    if (stdout_fd_ < 0) return std::nullopt;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return std::nullopt;
    Pump(readers, std::chrono::milliseconds(left));
  }
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (exit_status_) return exit_status_;
  if (pid_ <= 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      Reap(status);
      // What the child wrote before it ended is in the pipe: read it, so
      // lines() holds the child's whole output.
      ReadAvailable();
      return exit_status_;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return std::nullopt;
    // Wake on the exit itself (pidfd) and keep the output pipe drained, so
    // a child that writes a lot at its end never blocks on a full pipe.
    std::vector<pollfd> fds;
    if (pidfd_ >= 0) fds.push_back(pollfd{pidfd_, POLLIN, 0});
    if (stdout_fd_ >= 0) fds.push_back(pollfd{stdout_fd_, POLLIN, 0});
    if (fds.empty()) {
      // No pidfd and the output is closed: the exit follows the close.
      if (waitpid(pid_, &status, 0) == pid_) Reap(status);
      ReadAvailable();
      return exit_status_;
    }
    if (poll(fds.data(), fds.size(), left) > 0) ReadAvailable();
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  Reap(status);
}

void ChildProcess::Reap(int status) {
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  pid_ = -1;
  CloseFd(&pidfd_);
}

void ChildProcess::CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace nerova::testing
