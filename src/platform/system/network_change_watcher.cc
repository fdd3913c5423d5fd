#include "platform/system/network_change_watcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace platform {

// State shared by the owner and the thread, so that a thread told to stop from
// inside its own callback can finish after the owner has let go of it.
struct NetworkChangeWatcher::Shared {
  ~Shared() {
    if (netlink_fd >= 0) close(netlink_fd);
    if (wake_fd >= 0) close(wake_fd);
  }
  int netlink_fd = -1;
  int wake_fd = -1;
  std::atomic<bool> stop{false};
  // Changes queued by TriggerChange, by origin; the wake-up descriptor only
  // wakes the thread.
  std::atomic<uint64_t> hand_changes{0};
  std::atomic<uint64_t> system_changes{0};
  ChangeCallback on_change;
};

namespace {

int OpenNetlinkSocket() {
  int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsChangeMessage(uint16_t type) {
  switch (type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
    case RTM_NEWADDR:
    case RTM_DELADDR:
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
      return true;
    default:
      return false;
  }
}

// Whether one datagram holds at least one change message.
bool DatagramHasChange(const char* data, std::size_t length) {
  std::size_t left = length;
  for (const nlmsghdr* header = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(header, left);
       header = NLMSG_NEXT(header, left)) {
    if (IsChangeMessage(header->nlmsg_type)) return true;
  }
  return false;
}

// Reads every datagram waiting on the socket and adds the changes to
// |*changes|. False when the socket failed for good.
bool DrainNetlink(int fd, std::size_t* changes) {
  alignas(nlmsghdr) char buffer[16384];
  for (;;) {
    sockaddr_nl from{};
    iovec io{buffer, sizeof(buffer)};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof(from);
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    ssize_t got = recvmsg(fd, &message, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // The kernel dropped messages for a full receive buffer: something
      // changed that we did not read, so count it as a change.
      if (errno == ENOBUFS) {
        ++*changes;
        continue;
      }
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (got == 0) return true;
    // Only the kernel (port 0) speaks for the system; another process cannot
    // fake a change.
    if (from.nl_pid != 0) continue;
    // A truncated kernel datagram is still a change.
    if ((message.msg_flags & MSG_TRUNC) != 0 || DatagramHasChange(buffer, static_cast<std::size_t>(got))) {
      ++*changes;
    }
  }
}

}  // namespace

NetworkChangeWatcher::NetworkChangeWatcher() = default;

NetworkChangeWatcher::~NetworkChangeWatcher() { Stop(); }

bool NetworkChangeWatcher::Start(ChangeCallback on_change) {
  Stop();
  auto shared = std::make_shared<Shared>();
  shared->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->wake_fd < 0) return false;
  shared->netlink_fd = OpenNetlinkSocket();
  shared->on_change = std::move(on_change);
  // The thread is created under the lock: a callback that stops the watcher
  // at once finds |thread_| already set.
  std::lock_guard<std::mutex> lock(mutex_);
  shared_ = shared;
  thread_ = std::thread(&NetworkChangeWatcher::Run, std::move(shared));
  return true;
}

void NetworkChangeWatcher::Stop() {
  // Taken out under the lock, so that a stop from the callback and calls
  // from other threads see the watcher either running or stopped.
  std::shared_ptr<Shared> shared;
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shared = std::move(shared_);
    thread = std::move(thread_);
  }
  if (!shared) return;
  shared->stop.store(true);
  // Wakes the thread, which checks |stop| before delivering anything.
  uint64_t one = 1;
  ssize_t ignored = write(shared->wake_fd, &one, sizeof(one));
  (void)ignored;
  if (thread.get_id() == std::this_thread::get_id()) {
    // Called from the callback: the thread ends once the callback returns.
    thread.detach();
  } else {
    thread.join();
  }
}

void NetworkChangeWatcher::TriggerChange(Origin origin) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!shared_) return;
  ++(origin == Origin::kSystem ? shared_->system_changes : shared_->hand_changes);
  uint64_t one = 1;
  ssize_t ignored = write(shared_->wake_fd, &one, sizeof(one));
  (void)ignored;
}

bool NetworkChangeWatcher::IsRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shared_ != nullptr;
}

bool NetworkChangeWatcher::IsListeningToSystem() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shared_ != nullptr && shared_->netlink_fd >= 0;
}

void NetworkChangeWatcher::Run(std::shared_ptr<Shared> shared) {
  pthread_setname_np(pthread_self(), "network_watch");
  pollfd fds[2] = {{shared->wake_fd, POLLIN, 0}, {shared->netlink_fd, POLLIN, 0}};
  nfds_t count = shared->netlink_fd >= 0 ? 2 : 1;
  while (!shared->stop.load()) {
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::size_t changes = 0;
    if (count == 2 && fds[1].revents != 0 && !DrainNetlink(shared->netlink_fd, &changes)) {
      // A broken socket would wake poll forever; go on with hand-made changes.
      count = 1;
    }
    std::size_t hand = 0;
    if ((fds[0].revents & POLLIN) != 0) {
      uint64_t wakes = 0;
      ssize_t ignored = read(shared->wake_fd, &wakes, sizeof(wakes));
      (void)ignored;
      changes += shared->system_changes.exchange(0);
      hand = shared->hand_changes.exchange(0);
    }
    for (std::size_t i = 0; i < changes && !shared->stop.load(); ++i) shared->on_change(Origin::kSystem);
    for (std::size_t i = 0; i < hand && !shared->stop.load(); ++i) shared->on_change(Origin::kHand);
  }
}

}  // namespace platform
