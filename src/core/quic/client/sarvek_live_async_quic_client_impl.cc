/*
 * Opens a QUIC connection to one of several listed addresses, takes one stream on it and moves
 * bytes between that stream and a weakly held delegate. ComplexConnect parses the list and posts
 * DoConnect, which starts attempts at intervals through one shared request; the first success
 * fills stream_ and ends the race. Writes are pulled from the delegate one buffer at a time, with
 * write_pending_ marking the one in flight, while received bytes are pushed to it until it says it
 * is full. Set the network binding before connecting, and trigger writes after the successful
 * OnConnectEnd. However the connection ends, ReportClose tells the delegate at most once,
 * statistics first.
 */
#include "core/quic/client/sarvek_live_async_quic_client_impl.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/quic/factory/quic_stream_factory.h"
#include "core/quic/quic_error_codes.h"
#include "core/quic/quic_log.h"
#include "core/quic/session/quic_client_session.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/time_delta.h"
#include "platform/net/net_errors.h"

namespace quic {
namespace {

// Text of nothing but white space gives "". Once a first other character is found, the search for
// the last one cannot fail, so its result needs no check.
std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// "ip*port" with white space around either part; false when malformed.
bool ParseEntry(const std::string& entry, std::string* ip, uint16_t* port) {
  const size_t star = entry.find('*');
  // Exactly one star is accepted. " a * 443 " gives "a" and 443, while "a*443*1" is refused.
  if (star == std::string::npos || entry.find('*', star + 1) != std::string::npos) return false;
  *ip = Trim(entry.substr(0, star));
  const std::string port_text = Trim(entry.substr(star + 1));
  // Digits alone are let through, so "+443" and "-1" fail here although strtol would accept them.
  // Five characters at most also keep the value far from overflowing a long; 70000 still passes
  // and is stopped by the range check below.
  if (ip->empty() || port_text.empty() || port_text.size() > 5 ||
      !std::all_of(port_text.begin(), port_text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const long value = std::strtol(port_text.c_str(), nullptr, 10);
  // Port 0 names no server; anything above 65535 is not a port.
  if (value <= 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

// The read size is raised to at least 1: with 0, OnDataAvailable would see every read as empty and
// never take a byte from the stream.
SarvekLiveAsyncQuicClientImpl::SarvekLiveAsyncQuicClientImpl(scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                                                             QuicStreamFactory* factory,
                                                             std::weak_ptr<QuicClientDelegate> delegate,
                                                             uint32_t read_buffer_size, bool use_bbr,
                                                             bool keep_session_on_close, std::string host)
    : task_runner_(std::move(task_runner)),
      delegate_(std::move(delegate)),
      host_(std::move(host)),
      read_buffer_size_(std::max<uint32_t>(read_buffer_size, 1)),
      use_bbr_(use_bbr),
      keep_session_on_close_(keep_session_on_close) {
  // The callback is a repeating one because this single request answers once for each address
  // tried. Its weak pointer turns answers that come after the client's destruction into nothing.
  request_ = std::make_unique<QuicStreamRequest>(
      factory, base::BindRepeating(&SarvekLiveAsyncQuicClientImpl::OnConnectResult, weak_factory_.GetWeakPtr()));
}

// The order matters: the stream is detached before it is closed, so its closing does not call back
// into a half-destroyed client. The weak pointers go before the request, so neither a queued task
// nor a late connect answer can run meanwhile. The delegate gets no OnClose from here.
SarvekLiveAsyncQuicClientImpl::~SarvekLiveAsyncQuicClientImpl() {
  if (stream_ != nullptr) {
    stream_->SetDelegate(nullptr);
    if (request_) request_->CloseStream(stream_->id());
    stream_ = nullptr;
  }
  weak_factory_.InvalidateWeakPtrs();
  request_.reset();
}

bool SarvekLiveAsyncQuicClientImpl::IsSettledForTesting() const {
  return stream_ != nullptr && stream_->session()->IsSettled();
}

// Read from the runner's tick clock, not from calendar time, so the times in the statistics are
// meaningful only against one another.
int64_t SarvekLiveAsyncQuicClientImpl::NowMs(const scoped_refptr<base::SingleThreadTaskRunner>& runner) {
  return runner->NowTicks().since_origin().InMilliseconds();
}

// Only stores the values. StartAttempt reads them for each request, so a change does not touch
// attempts already begun.
void SarvekLiveAsyncQuicClientImpl::SetNetworkBinding(int mode, const std::string& wifi_interface,
                                                      const std::string& cellular_interface) {
  binding_mode_ = mode;
  wifi_interface_ = wifi_interface;
  cellular_interface_ = cellular_interface;
}

// A race with one entrant: no timer is set, and the first failure is the final one. The address
// still passes through ParseEntry, so port 0 ends as a failed connect.
void SarvekLiveAsyncQuicClientImpl::Connect(const std::string& ip, uint16_t port) {
  ComplexConnect({ip + "*" + std::to_string(port)});
}

// Malformed entries are skipped and the rest still tried. With nothing left to try, the failure
// reaches the delegate inside this call, before it returns, not through a posted task.
void SarvekLiveAsyncQuicClientImpl::ComplexConnect(const std::vector<std::string>& ip_port_list) {
  if (ip_port_list.empty()) {
    QUIC_LOG_ERROR("quic connect ipport list == null");
    if (auto delegate = delegate_.lock()) delegate->OnConnectEnd(kConnectFailed, 0, 0);
    return;
  }
  targets_.clear();
  for (const std::string& entry : ip_port_list) {
    QuicConnectionStatsRecord target;
    if (!ParseEntry(entry, &target.ip, &target.port)) {
      QUIC_LOG_ERROR("quic log: ip_port_list has wrong format");
      continue;
    }
    // An address listed again would wait on the first one's connect job,
    // which answers once: the connect would wait for an answer that never
    // comes.
    const bool listed = std::any_of(targets_.begin(), targets_.end(), [&target](const QuicConnectionStatsRecord& t) {
      return t.ip == target.ip && t.port == target.port;
    });
    // Addresses are compared as trimmed text and ports as numbers, so "a*443" and "a * 0443" count
    // as one. The same address in two spellings stays as two targets.
    if (listed) continue;
    target.host = host_;
    targets_.push_back(std::move(target));
  }
  if (targets_.empty()) {
    if (auto delegate = delegate_.lock()) delegate->OnConnectEnd(kConnectFailed, 0, 0);
    return;
  }
  task_runner_->PostTask(FROM_HERE,
                         base::BindOnce(&SarvekLiveAsyncQuicClientImpl::DoConnect, weak_factory_.GetWeakPtr(), 0u));
}

// Spaces out the attempts. With four targets and no answer yet, the first starts at 0 s, the
// second at 1 s, and the third and fourth together at 3 s (2 s after the second). A failed attempt
// does not bring the next one forward. OnClosed leaves connected_ set, so a timer that fires after
// a short-lived connection starts nothing.
void SarvekLiveAsyncQuicClientImpl::DoConnect(size_t index) {
  if (HasConnectedSession() || connected_ || !request_) return;
  if (index <= 1) {
    if (index >= targets_.size() || StartAttempt(index)) return;
    if (index == 0 && targets_.size() >= 2) {
      task_runner_->PostDelayedTask(
          FROM_HERE, base::BindOnce(&SarvekLiveAsyncQuicClientImpl::DoConnect, weak_factory_.GetWeakPtr(), 1u),
          base::Seconds(1));
    } else if (index == 1 && targets_.size() >= 3) {
      task_runner_->PostDelayedTask(
          FROM_HERE, base::BindOnce(&SarvekLiveAsyncQuicClientImpl::DoConnect, weak_factory_.GetWeakPtr(), 2u),
          base::Seconds(2));
    }
    return;
  }
  // From the third target on there is no more spacing: all the rest start in this one task, unless
  // one of them connects at once.
  for (size_t i = index; i < targets_.size(); ++i) {
    if (StartAttempt(i)) return;
    // An attempt answered at once may have ended the connect.
    if (HasConnectedSession() || !request_) return;
  }
}

// True means the client is now connected. A pending attempt and one that failed at once both give
// false, which tells DoConnect to go on with the next target.
bool SarvekLiveAsyncQuicClientImpl::StartAttempt(size_t index) {
  QuicConnectionStatsRecord& target = targets_[index];
  target.start_time = NowMs(task_runner_);
  const QuicEndpoint endpoint{target.ip, target.port};
  QUIC_LOG_INFO("quic request to connect ip: " + target.ip + " port: " + std::to_string(target.port));
  // Recorded before the request is made, because an answer that comes at once looks its target up
  // in this map.
  attempts_[endpoint] = index;
  const int rv =
      request_->Request(host_, endpoint, use_bbr_, binding_mode_, wifi_interface_, cellular_interface_);
  if (rv == net::ERR_IO_PENDING) return false;
  // A success answered at once may not have named its endpoint. Without this the lookup in
  // OnConnectResult would miss and the statistics would lack the address and the times.
  if (rv == net::OK && request_->served_endpoint().empty()) request_->set_served_endpoint(endpoint);
  // The answer came as a return value, so it is fed by hand into the path that later answers take.
  // A success empties targets_, so |target| must not be used after this call.
  OnConnectResult(rv, false, 0, 0);
  return HasConnectedSession();
}

// Takes the answer of one attempt. The first success wins, and answers after it, or after DoClose
// has dropped the request, are ignored. A connection on which no stream can be made counts as a
// failed attempt.
void SarvekLiveAsyncQuicClientImpl::OnConnectResult(int result, bool bound, int wifi_result, int cellular_result) {
  if (HasConnectedSession() || connected_ || !request_) return;
  ++finished_attempts_;
  if (result == net::OK) {
    QuicClientDataStream* stream = request_->CreateStream();
    if (stream != nullptr) {
      stream_ = stream;
      connected_ = true;
      stream_->SetDelegate(this);
      connection_id_ = request_->connection_id();
      stream_id_ = static_cast<uint32_t>(stream->id());
      session_resumed_ = request_->IsResumed();
      auto attempt = attempts_.find(request_->served_endpoint());
      if (attempt != attempts_.end()) {
        const size_t k = attempt->second;
        const QuicConnectionStatsRecord& target = targets_[k];
        stats_.start_time = target.start_time;
        stats_.host = target.host;
        stats_.ip = target.ip;
        stats_.port = target.port;
        stats_.end_time = NowMs(task_runner_);
        // The winner's place in the list, counted from 1: if the third address answers first, k is
        // 2 and this is 3, even when the earlier two are still pending.
        stats_.tried_count = static_cast<int32_t>(k + 1);
        stats_.error_code = 0;
        QUIC_LOG_INFO("quic connect success, ip index: " + std::to_string(k + 1) +
                      " connid: " + std::to_string(connection_id_) + " streamid: " + std::to_string(stream_id_) +
                      " ipport: " + attempt->first.ToString());
      }
      // Cleared only now, since |target| and |attempt| above point into these two containers.
      targets_.clear();
      attempts_.clear();
      auto delegate = delegate_.lock();
      if (delegate && bound) delegate->OnBindNetwork(wifi_result, cellular_result);
      if (delegate) delegate->OnConnectEnd(0, connection_id_, stream_id_);
      return;
    }
  }
  request_->SetSession(nullptr);
  QUIC_LOG_INFO("quic connect once failed, error code: " + std::to_string(result));
  // Racing: a failed attempt is reported only once no other attempt can
  // still succeed.
  if (finished_attempts_ < static_cast<int>(targets_.size())) return;
  // When all have failed, the first address stands for the whole connect, and its start time makes
  // the recorded span cover every attempt.
  if (!targets_.empty()) {
    stats_.start_time = targets_[0].start_time;
    stats_.host = targets_[0].host;
    stats_.ip = targets_[0].ip;
    stats_.port = targets_[0].port;
  }
  stats_.end_time = NowMs(task_runner_);
  // A result of 0 here means that the connection came up without a stream; it gets an error of its
  // own so that the record does not read as a success. The delegate is told kConnectFailed in
  // either case.
  stats_.error_code = result == 0 ? kNoStreamError : result;
  stats_.tried_count = finished_attempts_;
  QUIC_LOG_INFO("quic connect failed tried all ips.");
  if (auto delegate = delegate_.lock()) delegate->OnConnectEnd(kConnectFailed, 0, 0);
}

// Extra triggers do no harm: while a write is pending, WriteQueued returns without asking the
// delegate for anything.
void SarvekLiveAsyncQuicClientImpl::TriggerWrite() {
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&SarvekLiveAsyncQuicClientImpl::DoWrite, weak_factory_.GetWeakPtr()));
}

void SarvekLiveAsyncQuicClientImpl::ResumeReading() {
  task_runner_->PostTask(FROM_HERE,
                         base::BindOnce(&SarvekLiveAsyncQuicClientImpl::DoResumeReading, weak_factory_.GetWeakPtr()));
}

// Checks the session first because OnDataAvailable would report a close without one; a late resume
// should just do nothing.
void SarvekLiveAsyncQuicClientImpl::DoResumeReading() {
  if (HasConnectedSession()) OnDataAvailable();
}

// A write without a connected session is answered with a close report, and that uses up the single
// report ReportClose allows.
void SarvekLiveAsyncQuicClientImpl::DoWrite() {
  if (!HasConnectedSession()) {
    ReportClose(kNoSessionReason, 1);
    return;
  }
  WriteQueued();
}

void SarvekLiveAsyncQuicClientImpl::WriteQueued() {
  // Writes follow one another while each completes at once: the delegate
  // may have queued several buffers behind the one it handed out.
  while (!write_pending_ && HasConnectedSession()) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    int length = 0;
    // The buffer form comes first since the stream can send it without copying. The plain pointer
    // is asked for only when there is no buffer.
    scoped_refptr<net::IOBuffer> buffer = delegate->GetSendBuffer(&length);
    const char* data = buffer ? buffer->data() : nullptr;
    if (!buffer) delegate->GetSendData(&data, &length);
    if (data == nullptr || length <= 0) return;
    // Keeps at most one buffer in flight. It is cleared below when the write finishes at once,
    // otherwise by OnWriteComplete.
    write_pending_ = true;
    auto done = base::BindOnce(&SarvekLiveAsyncQuicClientImpl::OnWriteComplete, weak_factory_.GetWeakPtr());
    const int rv = buffer ? stream_->WriteStreamBuffer(std::move(buffer), static_cast<size_t>(length), false,
                                                       std::move(done))
                          : stream_->WriteStreamData(data, static_cast<size_t>(length), false, std::move(done));
    if (rv == net::ERR_IO_PENDING) return;
    write_pending_ = false;
    delegate->OnWriteResult(rv);
    // A failed write ends the loop; the delegate is not asked for more bytes.
    if (rv != net::OK) return;
  }
}

// Ends a write that had been left pending. The flag is cleared first, so a DoWrite that runs
// before the task posted below may start the next buffer; that task then finds a write pending and
// stops.
void SarvekLiveAsyncQuicClientImpl::OnWriteComplete(int result) {
  write_pending_ = false;
  if (auto delegate = delegate_.lock()) delegate->OnWriteResult(result);
  // The next buffer, if the delegate holds one, goes on a turn of its own:
  // this call comes from inside the session's write. A session closed
  // meanwhile has its close reported by OnClosed.
  if (result == net::OK) {
    task_runner_->PostTask(FROM_HERE, base::BindOnce(&SarvekLiveAsyncQuicClientImpl::WriteQueued,
                                                     weak_factory_.GetWeakPtr()));
  }
}

void SarvekLiveAsyncQuicClientImpl::OnDataAvailable() {
  if (!HasConnectedSession()) {
    ReportClose(kNoSessionReason, 1);
    return;
  }
  // Reads of at most the read buffer's size each, as long as a read fills
  // it. The delegate is handed the stream's own bytes (they stay in the
  // stream until consumed after the call), instead of a copy of them.
  const size_t size = read_buffer_size_;
  size_t n = 0;
  // A delegate that holds nothing yet takes the stream's whole buffer, in
  // exchange for an empty one of its own: a large answer is not copied
  // again on this thread.
  if (stream_->readable().size() > size) {
    if (auto delegate = delegate_.lock()) {
      stream_->HandOverReadable([&delegate](std::string* bytes) { return delegate->TakeRecv(bytes); });
    }
  }
  // With 40000 bytes waiting and a read size of 16384, the passes deliver 16384, 16384 and 7232
  // bytes, and the short one ends the loop. If exactly 16384 wait, a second pass finds nothing and
  // breaks out. When the delegate has expired, the bytes are consumed undelivered.
  do {
    const std::string_view bytes = stream_->readable();
    n = std::min(bytes.size(), size);
    if (n == 0) break;
    if (auto delegate = delegate_.lock()) {
      // The delegate's queue is full: the bytes wait in the stream (which
      // the peer's flow control bounds) until ResumeReading.
      if (!delegate->CanTakeData()) return;
      delegate->OnRecv(bytes.data(), static_cast<int>(n));
    }
    // The stream may have ended while the delegate ran, and OnClosed sets it to null, so it is
    // checked again before the bytes are consumed.
    if (stream_ == nullptr) return;
    stream_->Consume(n);
  } while (n >= size && stream_ != nullptr);
  // The server finished its side: the stream is over for this client too.
  if (n == 0 && stream_ != nullptr && stream_->fin_received() && request_) request_->CloseStream(stream_->id());
}

// The session's figures are copied before the request lets go of it. The stream pointer is dropped
// at once, but the delegate is told in a later task, after this call has returned to its caller.
void SarvekLiveAsyncQuicClientImpl::OnClosed(int error, int source) {
  stats_.close_reason = error;
  stats_.close_time = NowMs(task_runner_);
  if (request_) {
    request_->CopySessionStats(&stats_);
    request_->SetSession(nullptr);
  }
  stream_ = nullptr;
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&SarvekLiveAsyncQuicClientImpl::ReportClose,
                                                   weak_factory_.GetWeakPtr(), error, source));
}

void SarvekLiveAsyncQuicClientImpl::CloseConn() {
  task_runner_->PostTask(FROM_HERE, base::BindOnce(&SarvekLiveAsyncQuicClientImpl::DoClose, weak_factory_.GetWeakPtr()));
}

// Closes as little as it can: the whole connection goes only when no other stream uses it and it
// is not to be kept; otherwise just this client's stream is closed.
void SarvekLiveAsyncQuicClientImpl::DoClose() {
  if (!HasConnectedSession()) {
    // A session may be present without a connected stream. It is closed here only if it has no
    // open streams and need not be kept; otherwise the delegate simply gets the user's close.
    if (request_ && request_->HasSession() && request_->GetNumOpenStreams() == 0 && !keep_session_on_close_) {
      QUIC_LOG_INFO("quic close only session, no available stream here.");
      request_->CloseConnection(QUIC_CONNECTION_CANCELLED, "user close.", true);
    } else {
      ReportClose(kUserCloseReason, 1);
    }
    // Attempts still running are of no use to a closed client.
    request_.reset();
    return;
  }
  // Exactly one open stream, and that one ours, means nobody else shares the connection. With two
  // open, closing the connection would cut off the other user.
  if (request_->IsStreamOpen(stream_id_) && request_->GetNumOpenStreams() == 1 && !keep_session_on_close_) {
    QUIC_LOG_INFO("quic close connection on Session.");
    request_->CloseConnection(QUIC_CONNECTION_CANCELLED, "user close.", true);
  } else {
    QUIC_LOG_INFO("quic close stream cause of not only one stream on Session.");
    request_->CloseStream(stream_id_);
  }
}

// Several paths can lead here for one ending, such as a queued write and the task from OnClosed.
// The first to run decides the reason and the others return. The flag is set before the delegate
// is called, and stays set even if the delegate has expired.
void SarvekLiveAsyncQuicClientImpl::ReportClose(int reason, int source) {
  if (close_reported_) return;
  close_reported_ = true;
  QUIC_LOG_ERROR("quic connection closed reason: " + std::to_string(reason) + " source: " + std::to_string(source) +
                 " connId: " + std::to_string(connection_id_) + " streamId: " + std::to_string(stream_id_));
  QUIC_LOG_INFO("quic statistic info ping nums: " + std::to_string(stats_.ping_count) +
                " total packet nums: " + std::to_string(stats_.packet_count) +
                " total lost nums: " + std::to_string(stats_.lost_count) +
                " total reset nums: " + std::to_string(stats_.reset_count));
  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->OnStatistics(stats_.ToMap());
  delegate->OnClose(reason, source, connection_id_, stream_id_);
}

}  // namespace quic
