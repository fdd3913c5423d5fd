/*
 * Runs the QUIC client's network thread and the stream factory that its clients share. Start, or
 * its test counterpart, must succeed before CreateAsyncClient, which gives each new client the
 * factory's raw pointer and the network task runner. Releasing a client and tearing down a
 * threaded context both post a task that owns the object, so it ends on the network thread. The
 * runner doubles as the started flag: it is set on success and cleared by TearDown.
 */
#include "core/quic/client/sarvek_live_net_client_context.h"

#include <cstdio>

#include "core/quic/client/sarvek_live_async_quic_client_impl.h"
#include "core/quic/factory/quic_stream_factory.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/waitable_event.h"

namespace quic {
namespace {
// Gives a pointer as text for log lines. 32 characters are ample: a 64-bit address such as
// 0x7f0012345678 takes 14 and the terminating null.
std::string AddressText(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof(text), "%p", pointer);
  return text;
}
}  // namespace

void SarvekLiveNetClientContext::SetLogMessageHandler(QuicLogHandler handler) { SetQuicLogHandler(handler); }

SarvekLiveNetClientContext::SarvekLiveNetClientContext(const QuicClientConfig& config) : config_(config) {
  QUIC_LOG_INFO(std::string("SarvekLiveNetClientContext Create Version ") + kVersion);
}

SarvekLiveNetClientContext::~SarvekLiveNetClientContext() {
  QUIC_LOG_INFO("SarvekLiveNetClientContext Release");
  TearDown();
}

bool SarvekLiveNetClientContext::Start() {
  if (task_runner_) return false;
  factory_ = std::make_unique<QuicStreamFactory>(config_);
  thread_ = std::make_unique<base::Thread>(kThreadName);
  if (!thread_->StartAndWaitForTesting()) {
    // Both go back to null, so a failed start leaves the context as it was and Start may be called
    // again.
    thread_.reset();
    factory_.reset();
    return false;
  }
  task_runner_ = thread_->task_runner();
  factory_->set_task_runner(task_runner_);
  return true;
}

bool SarvekLiveNetClientContext::StartOnTaskRunnerForTesting(scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
  if (task_runner_) return false;
  factory_ = std::make_unique<QuicStreamFactory>(config_);
  // No thread_ is made here, and TearDown takes that as the sign to destroy the factory directly.
  task_runner_ = std::move(task_runner);
  factory_->set_task_runner(task_runner_);
  return true;
}

SarvekLiveAsyncQuicClientImpl* SarvekLiveNetClientContext::CreateAsyncClient(std::weak_ptr<QuicClientDelegate> delegate,
                                                                             bool use_bbr) {
  auto* client = new SarvekLiveAsyncQuicClientImpl(task_runner_, factory_.get(), std::move(delegate),
                                                   config_.stream_read_buffer_size, use_bbr,
                                                   config_.keep_session_on_close, config_.server_host_name);
  QUIC_LOG_INFO("Create SarvekLiveAsyncQuicClientImpl " + AddressText(client));
  return client;
}

void SarvekLiveNetClientContext::ReleaseAsyncClient(SarvekLiveAsyncQuicClientImpl* client) {
  QUIC_LOG_INFO("Release SarvekLiveAsyncNetClientImpl " + AddressText(client));
  if (client == nullptr || !task_runner_) return;
  // Owned by the task: destroyed on "quic_network" whether the task runs or
  // is dropped when the thread stops.
  task_runner_->PostTask(FROM_HERE, base::BindOnce([](std::unique_ptr<SarvekLiveAsyncQuicClientImpl>) {},
                                                   std::unique_ptr<SarvekLiveAsyncQuicClientImpl>(client)));
}

void SarvekLiveNetClientContext::TearDown() {
  QUIC_LOG_INFO("teardown, stop quic_network thread.");
  if (!thread_) {
    // A test's own runner: the factory goes here, on that runner's thread.
    factory_.reset();
    task_runner_ = nullptr;
    return;
  }
  // Clients released earlier have their tasks ahead of this one, so with tasks run in order they
  // are gone before the factory they point to.
  if (factory_) {
    task_runner_->PostTask(FROM_HERE, base::BindOnce([](std::unique_ptr<QuicStreamFactory> factory) { factory.reset(); },
                                                     std::move(factory_)));
  }
  thread_->Stop();
  thread_.reset();
  task_runner_ = nullptr;
}

}  // namespace quic
