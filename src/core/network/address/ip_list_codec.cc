/*
 * Builds the framed request for a server address list and parses the framed answer. Both
 * directions share one layout: a start marker, a big-endian length of the whole frame, eight
 * further bytes, a protobuf body and an end marker. Decode() checks the frame from the outside in
 * before it parses the body, then collects QUIC and TCP entries into one list. No state is kept
 * between calls apart from log limiting.
 */
#include "core/network/address/ip_list_codec.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

constexpr uint8_t kStartMarker = 0x02;
constexpr uint8_t kEndMarker = 0x03;
// One marker byte, four length bytes and the eight bytes 5-12 come before the body.
constexpr std::size_t kBodyOffset = 13;
constexpr uint32_t kRequestVersion = 20;

// Request fields.
constexpr uint32_t kRequestVersionField = 1;
constexpr uint32_t kRequestNumberField = 2;
constexpr uint32_t kRequestField3 = 3;
constexpr uint32_t kRequestNetworkTypeField = 4;
constexpr uint32_t kRequestAppIdField = 5;
constexpr uint32_t kRequestField6 = 6;
constexpr uint32_t kRequestServerTypeField = 7;
constexpr uint32_t kRequestWantQuicField = 8;

// Answer fields.
constexpr uint32_t kTcpListField = 2;
constexpr uint32_t kCacheSecondsField = 5;
constexpr uint32_t kForceUseField = 6;
constexpr uint32_t kQuicListField = 7;
constexpr uint32_t kDualSocketBitsField = 8;
constexpr uint32_t kEntryIpField = 1;
constexpr uint32_t kEntryPortField = 2;

// The decode errors share one limiter: an answer or push that does not
// decode is one kind of error, whichever field broke.
void LogError(int line, const std::string& message) {
  static LogRateLimiter limiter;
  uint64_t suppressed = 0;
  if (limiter.Allow(&suppressed)) {
    // The line is the caller's __LINE__, so the log points at the check that failed rather than at
    // this helper.
    Logger::Log(kLogError, __FILE__, "Decode", line, LogRateLimiter::WithSuppressedCount(message, suppressed));
  }
}

// Appends the entries of one repeated address field, up to kMaxAddresses in
// |out| altogether. True when at least one was added.
bool AppendEntries(PbFieldReader* body, uint32_t field, bool is_quic, std::vector<im::ServerAddress>* out) {
  bool added = false;
  const int count = body->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    // The limit counts what is already in |out|, so entries of an earlier call for another field
    // use up the same room.
    if (out->size() >= IPListCodec::kMaxAddresses) {
      NEROVA_LOG_LIMITED(kLogWarn, "too many addresses|field:%u|count:%d|kept:%u", field, count,
                         static_cast<unsigned>(out->size()));
      break;
    }
    std::shared_ptr<PbFieldReader> entry = body->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    // An entry that cannot be read is skipped without ending the loop, and does not count as
    // added.
    if (!entry) continue;
    out->emplace_back(entry->GetString(kEntryIpField), static_cast<uint16_t>(entry->GetUint32(kEntryPortField)),
                      is_quic, false);
    added = true;
  }
  return added;
}

}  // namespace

im::basic::NQCopyOnWriteBuffer IPListCodec::Encode(uint32_t server_type, uint32_t app_id, uint64_t number,
                                                   uint32_t network_type, bool want_quic) {
  PbFieldWriter writer;
  // Protobuf identifies fields by number, so these calls need not follow numeric order.
  writer.AddUint32(kRequestVersionField, kRequestVersion);
  writer.AddUint32(kRequestNetworkTypeField, network_type);
  writer.AddUint32(kRequestAppIdField, app_id);
  writer.AddString(kRequestNumberField, std::to_string(number));
  writer.AddString(kRequestField3, std::string());
  writer.AddString(kRequestField6, std::string());
  writer.AddUint32(kRequestServerTypeField, server_type);
  writer.AddUint32(kRequestWantQuicField, want_quic ? 1 : 0);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = IPbCodec::Encode(&writer);
  // Without an encoded body the frame still goes out, with its markers and length only.
  const std::size_t body_size = body ? body->size() : 0;

  // The length covers the whole frame, markers included. The overhead must equal kBodyOffset plus
  // one byte for the end marker, or the body and the marker written below would overlap or leave a
  // gap.
  const std::size_t total = body_size + kFrameOverhead;
  im::basic::NQCopyOnWriteBuffer frame(total, total);
  uint8_t* out = frame.data();
  out[0] = kStartMarker;
  // Most significant byte first: a total of 300 is written as 00 00 01 2C.
  out[1] = static_cast<uint8_t>(total >> 24);
  out[2] = static_cast<uint8_t>(total >> 16);
  out[3] = static_cast<uint8_t>(total >> 8);
  out[4] = static_cast<uint8_t>(total);
  // Bytes 5-12 stay zero.
  if (body_size > 0) std::memcpy(out + kBodyOffset, body->cdata(), body_size);
  out[total - 1] = kEndMarker;
  return frame;
}

// Each output pointer may be null. When the frame or the body is refused, the outputs keep the
// caller's values and the list is empty; a good answer without entries also gives an empty list.
std::vector<im::ServerAddress> IPListCodec::Decode(const im::basic::NQCopyOnWriteBuffer& buffer,
                                                   uint32_t* cache_seconds, bool* force_use,
                                                   bool* quic_enabled, uint32_t* dual_socket_control_bits) {
  const std::size_t length = buffer.size();
  // At least 14 bytes are needed, so that the end marker lies behind the 13 leading bytes and the
  // fixed-index reads below stay in the buffer.
  if (length <= kBodyOffset) {
    LogError(__LINE__, "wrong buffer length");
    return {};
  }
  const uint8_t* in = buffer.cdata();
  if (in[0] != kStartMarker || in[length - 1] != kEndMarker) {
    LogError(__LINE__, "invalid packet");
    return {};
  }
  // The casts come before the shifts because a uint8_t is promoted to int, where a top byte of
  // 0x80 or more shifted by 24 would not fit.
  const uint32_t packet_length = (static_cast<uint32_t>(in[1]) << 24) | (static_cast<uint32_t>(in[2]) << 16) |
                                 (static_cast<uint32_t>(in[3]) << 8) | static_cast<uint32_t>(in[4]);
  // A length field that disagrees with the bytes received (in either
  // direction) is refused before the body is touched.
  if (length != packet_length) {
    LogError(__LINE__, FormatString("invalid length|buffer length:%u|packet length:%u",
                                    static_cast<unsigned>(length), packet_length));
    return {};
  }

  // An empty body is an empty message: no addresses, default lifetime.
  PbFieldReader body;
  const std::size_t body_size = length - kFrameOverhead;
  if (body_size > 0 && !body.ParseFromArray(in + kBodyOffset, body_size)) {
    LogError(__LINE__, "pb decode failed");
    return {};
  }

  std::vector<im::ServerAddress> addresses;
  // QUIC entries are read first, so they lead the list and take their share of the limit before
  // TCP. The flag is only ever raised here; the caller has to set it to false beforehand.
  if (AppendEntries(&body, kQuicListField, true, &addresses) && quic_enabled) *quic_enabled = true;
  if (body.HasField(kDualSocketBitsField) && dual_socket_control_bits) {
    *dual_socket_control_bits = body.GetUint32(kDualSocketBitsField);
  }
  AppendEntries(&body, kTcpListField, false, &addresses);
  // Unlike the other outputs, the lifetime is written even when its field is absent. A field that
  // is present with 0 stays 0 and does not turn into the default.
  if (cache_seconds) {
    *cache_seconds = body.HasField(kCacheSecondsField) ? body.GetUint32(kCacheSecondsField) : kDefaultCacheSeconds;
  }
  // An absent field leaves the caller's value, while a present 0 clears it.
  if (body.HasField(kForceUseField) && force_use) *force_use = body.GetUint32(kForceUseField) != 0;
  return addresses;
}
