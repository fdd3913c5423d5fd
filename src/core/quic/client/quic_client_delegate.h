// QuicClientDelegate: how an asynchronous QUIC client speaks to its user
// (the QUIC channel). Every call comes on "quic_network"; the client holds
// the delegate weakly and skips calls once it has expired. The delegate
// moves the work to its own thread itself.
#ifndef NEROVA_CORE_QUIC_CLIENT_QUIC_CLIENT_DELEGATE_H_
#define NEROVA_CORE_QUIC_CLIENT_QUIC_CLIENT_DELEGATE_H_

#include <cstdint>
#include <map>
#include <string>

#include "platform/base/scoped_refptr.h"
#include "platform/net/io_buffer.h"

namespace quic {

class QuicClientDelegate {
 public:
  virtual ~QuicClientDelegate() = default;

  // Once, on the successful connect and before OnConnectEnd, when the
  // connection's socket tried a per-network binding: each result 0 or a
  // negative net error.
  virtual void OnBindNetwork(int wifi_result, int cellular_result) = 0;
  // 0 with the ids on success; -2 with zeros once every attempt has failed
  // (or when the address list holds no valid entry).
  virtual void OnConnectEnd(int result, uint64_t connection_id, uint32_t stream_id) = 0;
  // The bytes to write: the delegate fills both with its pending buffer,
  // which stays valid until OnWriteResult reports it. Untouched: nothing.
  // Once a write reports 0 the client asks again (the delegate may hold
  // more): a buffer must not be handed out again after its write's 0.
  virtual void GetSendData(const char** data, int* length) = 0;
  // Asked before GetSendData: the bytes to write as a buffer the client may
  // keep, unchanged, until the peer acknowledges them (the stream then sends
  // them without a copy of its own); with its length. Null: none, and the
  // client asks GetSendData. Otherwise as GetSendData's buffer.
  virtual scoped_refptr<net::IOBuffer> GetSendBuffer(int* /*length*/) { return nullptr; }
  // Bytes read from the stream, valid only during the call.
  virtual void OnRecv(const char* data, int length) = 0;
  // Offered before OnRecv when more than one read waits: all of them at
  // once, in the stream's own buffer |*bytes|. A delegate that takes them
  // swaps that buffer for an empty string of its own, whose room the stream
  // fills next, and answers true; false leaves them to OnRecv.
  virtual bool TakeRecv(std::string* /*bytes*/) { return false; }
  // Asked before each OnRecv: false when the delegate holds as many received
  // bytes as it will queue. The client then leaves the rest in the stream,
  // unacknowledged to the peer's flow control, until ResumeReading.
  virtual bool CanTakeData() { return true; }
  // 0 when the bytes of GetSendData have all gone to the connection; a
  // negative net error when the write failed.
  virtual void OnWriteResult(int result) = 0;
  // Once per connection end, just before OnClose.
  virtual void OnStatistics(const std::map<std::string, std::string>& statistics) = 0;
  // Once per connection end: the close reason and its source (0 the stream,
  // 1 this side, 2 the peer).
  virtual void OnClose(int reason, int source, uint64_t connection_id, uint32_t stream_id) = 0;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_CLIENT_QUIC_CLIENT_DELEGATE_H_
