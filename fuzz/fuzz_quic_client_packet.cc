// Datagrams from a hostile server fed into a client connection that has
// just sent its first handshake packet. The input is a run of datagrams,
// each a 2-byte big-endian length and that many bytes. Whatever arrives,
// the session must neither crash nor read outside the bytes, and once it
// reports its connection closed it stays closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/quic/session/quic_client_session.h"
#include "core/quic/session/quic_crypto_client_config.h"
#include "platform/base/bind.h"
#include "platform/base/io_task_runner.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/ip_address.h"
#include "platform/net/net_errors.h"

namespace {

// A socket with fixed addresses that takes every write and never reads.
class InertSocket : public quic::QuicClientSocket {
 public:
  void Close() override {}
  int GetPeerAddress(net::IPEndPoint* address) const override {
    *address = net::IPEndPoint(net::IPAddress::IPv4Localhost(), 443);
    return net::OK;
  }
  int GetLocalAddress(net::IPEndPoint* address) const override {
    *address = net::IPEndPoint(net::IPAddress::IPv4Localhost(), 40000);
    return net::OK;
  }
  int SetDoNotFragment() override { return net::ERR_NOT_IMPLEMENTED; }
  int Connect(const net::IPEndPoint&) override { return net::OK; }
  bool IsBoundToNetworks() const override { return false; }
  int GetWifiBindResult() const override { return 0; }
  int GetCellularBindResult() const override { return 0; }
  int Read(net::IOBuffer*, int, net::CompletionOnceCallback) override { return net::ERR_IO_PENDING; }
  int Write(net::IOBuffer*, int len, net::CompletionOnceCallback) override { return len; }
  int SetReceiveBufferSize(int32_t) override { return net::OK; }
  int SetSendBufferSize(int32_t) override { return net::OK; }
};

class Owner : public quic::QuicClientSession::Owner {
 public:
  void OnSessionClosed(quic::QuicClientSession*) override { closed = true; }
  bool closed = false;
};

struct Environment {
  Environment()
      : runner(base::MakeRefCounted<base::IoTaskRunner>("fuzz", nullptr, base::IoTaskRunner::DelayedWakeUp::kManual)),
        crypto("quic.nerova.im", "") {
    runner->BindToCurrentThread();
    handle = std::make_unique<base::ThreadTaskRunnerHandle>(runner);
  }
  scoped_refptr<base::IoTaskRunner> runner;
  std::unique_ptr<base::ThreadTaskRunnerHandle> handle;
  quic::QuicCryptoClientConfig crypto;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Environment* const environment = new Environment();
  Owner owner;
  {
    quic::QuicClientSession::Params params;
    params.host = "quic.nerova.im";
    params.port = 443;
    auto session = std::make_unique<quic::QuicClientSession>(environment->runner, std::make_unique<InertSocket>(),
                                                             &owner, &environment->crypto, params, nullptr);
    if (session->Initialize() != net::OK) std::abort();
    int handshake_result = 1;
    session->CryptoConnect(true, base::BindOnce([](int* out, int rv) { *out = rv; }, &handshake_result));
    size_t offset = 0;
    while (offset + 2 <= size) {
      const size_t length = (static_cast<size_t>(data[offset]) << 8) | data[offset + 1];
      offset += 2;
      const size_t take = length < size - offset ? length : size - offset;
      const bool was_connected = session->IsConnected();
      const bool still = session->OnPacket(reinterpret_cast<const char*>(data + offset), take, net::IPEndPoint(),
                                           net::IPEndPoint());
      if (!was_connected && still) std::abort();
      offset += take;
    }
    // Nothing from an unverified peer can complete the handshake.
    if (handshake_result == 0) std::abort();
  }
  environment->runner->RunReadyTasks();
  return 0;
}
