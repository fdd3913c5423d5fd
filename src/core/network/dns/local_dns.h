// LocalDns: turns a list of server address entries, some holding IP literals
// and some host names, into entries that all hold IP literals, with the
// operating system's resolver. Resolution blocks, so it runs on the one
// process-wide "localdns" thread (started on first use, kept for the life of
// the process); the answer is delivered on the thread that asked. Nothing is
// cached and there is no time-out of its own: every request resolves again
// and takes as long as the resolver takes; the lookups of all callers queue on
// the one thread.
//
// Each owner (channel switcher, short connection, quality probe) creates its
// own instance and uses it on its own thread. A request whose LocalDns is
// destroyed before the "localdns" thread takes it up is never answered; the
// answer callback is usually bound to a weak pointer of its owner, so an
// answer for a destroyed owner is dropped on the calling thread.
#ifndef NEROVA_CORE_NETWORK_DNS_LOCAL_DNS_H_
#define NEROVA_CORE_NETWORK_DNS_LOCAL_DNS_H_

#include <vector>

#include "core/model/server/server_address.h"
#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"

class LocalDns {
 public:
  using IPListCallback = base::OnceCallback<void(std::vector<im::ServerAddress>)>;

  // Ports given to an IP literal entry without a port, in this order.
  static constexpr uint16_t kLiteralDefaultPorts[] = {80, 8080};
  // Ports given to each resolved address of a host entry without a port.
  static constexpr uint16_t kResolvedDefaultPorts[] = {8080, 80};

  LocalDns();
  ~LocalDns();
  LocalDns(const LocalDns&) = delete;
  LocalDns& operator=(const LocalDns&) = delete;

  // Returns at once. Later |callback| runs on the calling thread's task
  // runner with the literal entries first (in input order; a literal without
  // port becomes two entries, ports 80 and 8080) and then the addresses of
  // the host entries (in input order, each host's addresses in the
  // resolver's order). With |resolve_all| false, hosts after the first one
  // that resolves are not looked up. The list may be empty. The calling
  // thread must have a task runner (ThreadTaskRunnerHandle::IsSet());
  // without one the call logs an error and |callback| is dropped unrun.
  void GetIPList(const std::vector<im::ServerAddress>& entries, IPListCallback callback, bool resolve_all);

  // The blocking lookup of one host entry (getaddrinfo, TCP, any family):
  // its IPv4 and IPv6 addresses with the entry's port, or when the port is 0
  // each address twice, with 8080 and then 80; is_ipv6 follows the address
  // and the channel type the entry. A failure logs a warning and gives an
  // empty list. Runs on "localdns" in the product; any thread may call it.
  static std::vector<im::ServerAddress> NSLookup(const im::ServerAddress& entry);

  // The "localdns" thread's runner, starting the thread on first use.
  static scoped_refptr<base::SingleThreadTaskRunner> GetDnsTaskRunner();

 private:
  // The list step, on "localdns": skipped when |self| is gone by then.
  static void ResolveList(base::WeakPtr<LocalDns> self, std::vector<im::ServerAddress> entries,
                          scoped_refptr<base::SingleThreadTaskRunner> reply_runner, IPListCallback callback,
                          bool resolve_all);

  base::WeakPtrFactory<LocalDns> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_DNS_LOCAL_DNS_H_
