/*
 * Turns address entries into IP literals without blocking the caller. GetIPList notes the caller's
 * task runner and posts ResolveList to the shared lookup thread, which passes literals through,
 * hands the remaining entries to NSLookup one after another, and posts the combined list back to
 * that runner. The only state the instances share is that thread; the entries, runner and callback
 * travel inside the posted task, so the lookup step needs no lock.
 */
#include "core/network/dns/local_dns.h"

#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <string>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/ip_address.h"

namespace {

constexpr char kDnsThreadName[] = "localdns";
// Large enough for any numeric host text (NI_MAXHOST).
constexpr socklen_t kHostBufferSize = 1025;

}  // namespace

LocalDns::LocalDns() = default;
LocalDns::~LocalDns() = default;

scoped_refptr<base::SingleThreadTaskRunner> LocalDns::GetDnsTaskRunner() {
  // Never destroyed: lookups of every owner may be queued at exit.
  static base::Thread* thread = nullptr;
  static std::once_flag once;
  // Callers on different threads may get here first together; call_once lets one start the thread
  // and makes the rest wait until the pointer is set.
  std::call_once(once, [] {
    thread = new base::Thread(kDnsThreadName);
    thread->Start();
  });
  return thread->task_runner();
}

void LocalDns::GetIPList(const std::vector<im::ServerAddress>& entries, IPListCallback callback,
                         bool resolve_all) {
  // Read here because the lookup runs on another thread, where the same call would not give the
  // caller's runner.
  scoped_refptr<base::SingleThreadTaskRunner> reply_runner = base::ThreadTaskRunnerHandle::Get();
  if (!reply_runner) {
    // Nowhere to deliver the answer: refuse loudly rather than resolve for
    // nobody.
    Logger::Log(kLogError, __FILE__, __func__, __LINE__, "GetIPList called on a thread without task runner");
    return;
  }
  GetDnsTaskRunner()->PostTask(base::Location::FromName("GetIPList"),
                               base::BindOnce(&LocalDns::ResolveList, weak_factory_.GetWeakPtr(), entries,
                                              std::move(reply_runner), std::move(callback), resolve_all));
}

void LocalDns::ResolveList(base::WeakPtr<LocalDns> self, std::vector<im::ServerAddress> entries,
                           scoped_refptr<base::SingleThreadTaskRunner> reply_runner, IPListCallback callback,
                           bool resolve_all) {
  // Only asks whether the owner still exists; the object is never touched
  // off its own thread.
  if (!self.MaybeValid()) return;

  std::vector<im::ServerAddress> result;
  // Points into the by-value |entries|, which stays unchanged until this function returns.
  std::vector<const im::ServerAddress*> hosts;
  for (const im::ServerAddress& entry : entries) {
    const net::IPAddress address = CommonUtil::ParseIPAddress(entry.ip);
    if (!address.IsValid()) {
      hosts.push_back(&entry);
    } else if (entry.port == 0) {
      for (uint16_t port : kLiteralDefaultPorts) {
        result.emplace_back(entry.ip, port, entry.channel_type, address.IsIPv6());
      }
    } else {
      result.push_back(entry);
    }
  }
  for (const im::ServerAddress* host : hosts) {
    std::vector<im::ServerAddress> resolved = NSLookup(*host);
    // A failed host does not end the search: with |resolve_all| false and three hosts, of which
    // the first fails and the second resolves, only the third is skipped.
    if (resolved.empty()) continue;
    result.insert(result.end(), resolved.begin(), resolved.end());
    if (!resolve_all) break;
  }
  // Posted even when nothing resolved, so the caller can tell an empty result from one still
  // pending.
  reply_runner->PostTask(base::Location::FromName("SwitchToCallThread"),
                         base::BindOnce(std::move(callback), std::move(result)));
}

std::vector<im::ServerAddress> LocalDns::NSLookup(const im::ServerAddress& entry) {
  std::vector<im::ServerAddress> result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* answers = nullptr;
  // No service is passed; the ports come from |entry| below.
  const int code = getaddrinfo(entry.ip.c_str(), nullptr, &hints, &answers);
  if (code != 0) {
    NEROVA_LOG_LIMITED(kLogWarn, "getaddrinfo %s failed:%d, %s", entry.ip.c_str(), code, gai_strerror(code));
    return result;
  }
  for (const addrinfo* answer = answers; answer != nullptr; answer = answer->ai_next) {
    if (answer->ai_family != AF_INET && answer->ai_family != AF_INET6) continue;
    char host[kHostBufferSize] = {};
    // NI_NUMERICHOST formats the address as text without a reverse lookup.
    if (getnameinfo(answer->ai_addr, answer->ai_addrlen, host, sizeof(host), nullptr, 0, NI_NUMERICHOST) != 0 ||
        host[0] == '\0') {
      continue;
    }
    const std::string text(host);
    const bool is_ipv6 = CommonUtil::ParseIPAddress(text).IsIPv6();
    if (entry.port != 0) {
      result.emplace_back(text, entry.port, entry.channel_type, is_ipv6);
    } else {
      for (uint16_t port : kResolvedDefaultPorts) result.emplace_back(text, port, entry.channel_type, is_ipv6);
    }
  }
  freeaddrinfo(answers);
  return result;
}
