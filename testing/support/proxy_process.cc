/*
 * Runs a real SOCKS5 or HTTP proxy (danted or tinyproxy) as a child process on a loopback port.
 * Start clears away an earlier proxy, sees to the login account if SOCKS5 needs one, then makes a
 * few attempts, each with a new folder, port and config file, and polls until the child answers or
 * exits. pid_ is the state that ties the steps together: it is above zero while there is a child
 * to end, and Stop relies on that child leading its own process group. The account is shared by
 * the whole process, not held per object.
 */
#include "testing/support/proxy_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// Handed to both spawns, so the children inherit this process's environment.
extern char** environ;

namespace nerova::testing {
namespace {

constexpr char kDanted[] = "/usr/sbin/danted";
constexpr char kTinyproxy[] = "/usr/bin/tinyproxy";
// A bound on the start (a hang), not a measure: danted's first answer can
// take seconds on a busy machine.
constexpr auto kStartDeadline = std::chrono::seconds(30);
// How long Stop lets SIGTERM work before it sends SIGKILL.
constexpr auto kStopDeadline = std::chrono::seconds(5);
// A port taken between choosing it and the proxy binding it: try another.
constexpr int kStartAttempts = 3;

// Binds to port 0 so that the kernel picks a free port, and reads the choice back with
// getsockname. The socket is closed on return, so the port is free but not reserved. 0 means
// failure.
uint16_t FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A blocking TCP connection to |port| on 127.0.0.1, or -1.
int ConnectLoopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Shows that something listens on the port, no more; the connection is dropped without a byte
// sent.
bool Accepts(uint16_t port) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Whether the SOCKS5 proxy on |port| answers a greeting that offers only
// |method| before |deadline|. danted listens before the processes that
// negotiate with clients run (under load that takes seconds), so a port
// that accepts is not yet a proxy that answers.
bool AnswersSocksGreeting(uint16_t port, uint8_t method, std::chrono::steady_clock::time_point deadline) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  // Version 5, one method offered, then the method. For username login that is 05 01 02, and the
  // answer that counts is 05 02; a refusal (05 ff) fails the comparison below.
  const char greeting[] = {0x05, 0x01, static_cast<char>(method)};
  uint8_t reply[2] = {};
  size_t received = 0;
  // MSG_NOSIGNAL turns a connection the proxy has already closed into an error return instead of a
  // SIGPIPE that would end the test.
  if (::send(fd, greeting, sizeof(greeting), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(greeting))) {
    while (received < sizeof(reply)) {
      // Worked out anew on each pass, so a reply that arrives as two single bytes cannot stretch
      // the wait past the deadline.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = ::recv(fd, reply + received, sizeof(reply) - received, 0);
      if (n <= 0) break;
      received += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return received == sizeof(reply) && reply[0] == 0x05 && reply[1] == method;
}

// The end of a proxy's output: it says why the proxy stopped.
std::string Tail(const std::string& text) { return text.size() > 2000 ? text.substr(text.size() - 2000) : text; }

// Waits up to |ms| without a busy loop (poll on no descriptor).
void Pause(int ms) { ::poll(nullptr, 0, ms); }

// Runs |argv| and waits for it; the exit status, or -1.
int RunCommand(const std::vector<std::string>& args, const std::string& input) {
  int in[2];
  if (::pipe(in) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  // The child must not keep a write end of its own standard input, or it would never see end of
  // file there.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  std::vector<char*> argv;
  // The pointers lead into args, which has to stay unchanged until the spawn returns.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (spawned != 0) {
    ::close(in[1]);
    return -1;
  }
  if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
  ::close(in[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A command killed by a signal gives -1, just like one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two digits for each byte, high half first: 0x3f becomes "3f", and RandomHex(4) gives 8
// characters.
std::string RandomHex(size_t bytes) {
  std::ifstream in("/dev/urandom", std::ios::binary);
  std::string raw(bytes, '\0');
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : raw) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

struct SocksAccount {
  std::string user;
  std::string password;
  // Read from the CTest run's account file; otherwise made up here, and the
  // account is this process's own to create and remove.
  bool own = false;
};

// The CTest run's account (see the header), or one of this process's own.
const SocksAccount& Account() {
  // Built once, on first use, so a made-up name and password stay the same for the config, the
  // system account and the test that logs in.
  static const SocksAccount account = [] {
    SocksAccount a;
    if (const char* dir = std::getenv("NEROVA_TEST_BINARY_DIR")) {
      std::ifstream in(std::string(dir) + "/proxy-user/account");
      in >> a.user >> a.password;
    }
    // An unset variable, a file that cannot be read and a file with only one word all end up here.
    if (a.user.empty() || a.password.empty()) {
      a.user = "nerovaproxy-" + RandomHex(4);
      a.password = RandomHex(18);
      a.own = true;
    }
    return a;
  }();
  return account;
}

void RemoveOwnAccount() { RunCommand({"/usr/sbin/userdel", Account().user}, ""); }

}  // namespace

ProxyProcess::~ProxyProcess() { Stop(); }

const std::string& ProxyProcess::SocksUser() { return Account().user; }

const std::string& ProxyProcess::SocksPassword() { return Account().password; }

// Makes the account exist on the system before danted needs it. Success is remembered in a static
// for the whole process, so later proxies skip the work. The reason for a failure goes into error,
// which must not be null.
bool ProxyProcess::EnsureSocksUser(std::string* error) {
  static bool ready = false;
  if (ready) return true;
  const SocksAccount& account = Account();
  const bool exists = getpwnam(account.user.c_str()) != nullptr;
  if (geteuid() != 0) {
    // danted checks the password against the shadow file, which only root
    // reads; an unprivileged run cannot use the method at all.
    *error = "the SOCKS5 username method needs the tests to run as root (danted reads /etc/shadow)";
    return false;
  }
  if (!exists) {
    if (RunCommand({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                    account.user},
                   "") != 0) {
      *error = "useradd " + account.user + " failed";
      return false;
    }
    // Registered after Account() built its static object, so at exit this runs before that object
    // is destroyed and can still read the name. An account from the file is not removed here.
    if (account.own) std::atexit(RemoveOwnAccount);
    // SHA-512 crypt, as cmake/NerovaProxyUser.sh sets it (see there).
    if (RunCommand({"/usr/sbin/chpasswd", "-c", "SHA512"}, account.user + ":" + account.password + "\n") != 0) {
      *error = "chpasswd for " + account.user + " failed";
      return false;
    }
  }
  ready = true;
  return true;
}

// Needs dir_ and port_ set, which StartOnce does first. An empty user selects a proxy without
// login for either kind.
std::string ProxyProcess::WriteConfig(const Options& options) const {
  std::ostringstream config;
  if (options.kind == Kind::kSocks5) {
    config << "logoutput: stderr\n"
           << "internal: 127.0.0.1 port = " << port_ << "\n"
           << "external: 127.0.0.1\n"
           << "clientmethod: none\n"
           << "socksmethod: " << (options.user.empty() ? "none" : "username") << "\n";
    // Switching between users takes root, so an unprivileged run leaves these settings out.
    if (geteuid() == 0) config << "user.privileged: root\nuser.unprivileged: nobody\n";
    config << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
           << "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n  command: connect\n  log: connect error\n}\n";
  } else {
    config << "Port " << port_ << "\n"
           << "Listen 127.0.0.1\n"
           << "Timeout 60\n"
           << "MaxClients 64\n"
           << "LogLevel Info\n"
           << "LogFile \"" << dir_->Child("proxy.log") << "\"\n"
           << "PidFile \"" << dir_->Child("tinyproxy.pid") << "\"\n"
           << "Allow 127.0.0.1\n"
           << "DisableViaHeader Yes\n";
    // tinyproxy restricts CONNECT to the ports listed; with no such line it allows every port, so
    // an empty list means no limit.
    for (uint16_t connect_port : options.connect_ports) config << "ConnectPort " << connect_port << "\n";
    if (!options.user.empty()) config << "BasicAuth " << options.user << " " << options.password << "\n";
  }
  const std::string path = dir_->Child("proxy.conf");
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // the proxy is spawned to read it.
  std::ofstream(path) << config.str();
  return path;
}

bool ProxyProcess::Start(const Options& options) {
  // One object runs one proxy at a time; without this, pid_ would be overwritten and the earlier
  // child lost.
  Stop();
  error_.clear();
  if (options.kind == Kind::kSocks5 && !options.user.empty() && !EnsureSocksUser(&error_)) return false;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (StartOnce(options)) return true;
    // An attempt that timed out has left a running child, which must end before the next one takes
    // over pid_. After a child that exited by itself this does nothing.
    Stop();
  }
  return false;
}

bool ProxyProcess::StartOnce(const Options& options) {
  dir_ = std::make_unique<TempDir>();
  port_ = FreeLoopbackPort();
  if (port_ == 0) {
    error_ = "no free port on 127.0.0.1";
    return false;
  }
  const std::string config = WriteConfig(options);
  const std::string output = dir_->Child("output.txt");
  std::vector<std::string> args;
  if (options.kind == Kind::kSocks5) {
    args = {kDanted, "-f", config, "-p", dir_->Child("danted.pid"), "-N", "1"};
  } else {
    // With -d tinyproxy stays in the foreground, so pid_ remains the proxy itself and not a parent
    // that exits at once.
    args = {kTinyproxy, "-d", "-c", config};
  }
  // Checked ahead of the spawn so that a missing package gives a message saying what to install.
  if (::access(args[0].c_str(), X_OK) != 0) {
    error_ = args[0] + " is not installed (scripts/test installs dante-server and tinyproxy)";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open of standard output, which it copies. Sharing one open file also means one
  // offset, so the two streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own: danted forks helpers, and Stop ends them all.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid, which is why Stop can signal -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    pid_ = -1;
    // posix_spawn returns its error number rather than setting errno, hence strerror of the
    // result.
    error_ = args[0] + " could not be started: " + std::strerror(spawned);
    return false;
  }
  return WaitUntilReady(options);
}

// Polls until the proxy is usable. For HTTP an accepted connection is enough; SOCKS5 must also
// answer a greeting.
bool ProxyProcess::WaitUntilReady(const Options& options) {
  const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Looked at before the port: a child that lost the port to another program exits, while that
    // program would still accept. The call also reaps the child, so pid_ is reset to keep Stop
    // from signalling a stale id.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "the proxy exited at start (status " + std::to_string(status) + "): " + Tail(Output());
      return false;
    }
    if (Accepts(port_)) {
      if (options.kind != Kind::kSocks5) return true;
      // 0x00 is no authentication and 0x02 is username and password. This must match the
      // socksmethod that WriteConfig chose, as the greeting offers nothing else.
      const uint8_t method = options.user.empty() ? 0x00 : 0x02;
      if (AnswersSocksGreeting(port_, method, deadline)) return true;
    }
    Pause(5);
  }
  error_ = "the proxy did not answer on port " + std::to_string(port_) + " within " +
           std::to_string(kStartDeadline.count()) + " s: " + Tail(Output());
  return false;
}

void ProxyProcess::Stop() {
  // Also guards the kills below: with pid_ at 0 they would signal this process's own group, and -1
  // would turn into process 1.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopDeadline;
  int status = 0;
  // A result of 0 means the child still runs; its pid or an error ends the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    Pause(5);
  }
  // Helpers of the group that outlive the leader.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
}

// Still works after Stop, which leaves dir_ in place, and covers the latest attempt only. A log
// file that does not exist adds nothing, as with danted, which logs to stderr and so into
// output.txt.
std::string ProxyProcess::Output() const {
  if (dir_ == nullptr) return std::string();
  std::string text;
  for (const char* name : {"output.txt", "proxy.log"}) {
    std::ifstream in(dir_->Child(name));
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

}  // namespace nerova::testing
