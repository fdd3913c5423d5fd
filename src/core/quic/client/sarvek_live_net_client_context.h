// SarvekLiveNetClientContext: the process-wide home of the QUIC client. It
// owns the network thread "quic_network" and the one stream factory that
// all clients share, creates and releases asynchronous clients, and holds
// the hook that receives the QUIC client's log lines.
//
// The context's own operations run on the caller's thread (the logic
// thread); everything they create runs on "quic_network". Tests may run the
// client on a task runner of their own (StartOnTaskRunnerForTesting) and
// drive it by hand with a fake clock. Owned by its creator (the QUIC channel
// keeps one for the life of the process).
#ifndef NEROVA_CORE_QUIC_CLIENT_SARVEK_LIVE_NET_CLIENT_CONTEXT_H_
#define NEROVA_CORE_QUIC_CLIENT_SARVEK_LIVE_NET_CLIENT_CONTEXT_H_

#include <memory>

#include "core/quic/client/quic_client_config.h"
#include "core/quic/client/quic_client_delegate.h"
#include "core/quic/quic_log.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/thread.h"
#include "platform/base/weak_ptr.h"

namespace quic {

class QuicStreamFactory;
class SarvekLiveAsyncQuicClientImpl;

class SarvekLiveNetClientContext {
 public:
  static constexpr char kThreadName[] = "quic_network";
  static constexpr char kVersion[] = "1.0.0";

  // Installs the process-wide handler of the QUIC client's log lines.
  static void SetLogMessageHandler(QuicLogHandler handler);

  explicit SarvekLiveNetClientContext(const QuicClientConfig& config);
  SarvekLiveNetClientContext(const SarvekLiveNetClientContext&) = delete;
  SarvekLiveNetClientContext& operator=(const SarvekLiveNetClientContext&) = delete;
  // Destroys the stream factory on "quic_network" (closing every session),
  // then stops the thread.
  virtual ~SarvekLiveNetClientContext();

  // Creates the factory and starts "quic_network". False when already
  // started (nothing changes then).
  bool Start();
  // Tests: runs everything on |task_runner| (which the test drives) instead
  // of a thread of its own. Call on that runner's thread.
  bool StartOnTaskRunnerForTesting(scoped_refptr<base::SingleThreadTaskRunner> task_runner);

  // A new client bound to the network thread. REQUIRES: started. The caller
  // releases it only through ReleaseAsyncClient.
  SarvekLiveAsyncQuicClientImpl* CreateAsyncClient(std::weak_ptr<QuicClientDelegate> delegate, bool use_bbr);
  // Destroys the client on "quic_network" and returns at once.
  void ReleaseAsyncClient(SarvekLiveAsyncQuicClientImpl* client);

  scoped_refptr<base::SingleThreadTaskRunner> network_task_runner() const { return task_runner_; }
  const QuicClientConfig& config() const { return config_; }
  // The factory; used on the network thread only (tests).
  QuicStreamFactory* factory_for_testing() const { return factory_.get(); }

 private:
  void TearDown();

  const QuicClientConfig config_;
  std::unique_ptr<base::Thread> thread_;
  scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::unique_ptr<QuicStreamFactory> factory_;

  base::WeakPtrFactory<SarvekLiveNetClientContext> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_CLIENT_SARVEK_LIVE_NET_CLIENT_CONTEXT_H_
