/*
 * Exchanges an account signature for login tickets and goes online in the same request. Encoding
 * wraps a small head and a body, which embeds the online request, in a frame with start and end
 * bytes and two lengths. The answer is taken apart in two stages: DecodeResponse splits it into a
 * transport package and an online answer, and DecodeTicketResponse reads a plain frame of the same
 * layout to obtain the id, tickets, key and encrypt type.
 */
#include "core/engine/login/codec/open_a2d2_online_codec.h"

#include <string.h>

#include "core/engine/login/codec/login_answer_result.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

constexpr uint8_t kFrameStart = 0x28;  // "("
constexpr uint8_t kFrameEnd = 0x29;    // ")"
// Start byte, head length, body length, end byte.
constexpr size_t kFrameOverhead = 10;

// Fixed values of the request, sent exactly so.
constexpr uint32_t kHeadCommand = 2571;  // 0x0A0B
constexpr uint32_t kHeadVersion = 2;
constexpr uint64_t kBodyField6 = 15;

// Writes the high byte first whatever the host's byte order, as Get32 expects: 300 becomes 00 00
// 01 2C.
void Put32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
}

// Each byte is widened to uint32_t before shifting; a bare uint8_t would promote to signed int,
// and a byte of 0x80 or more shifted by 24 would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Packet encrypt type of each encrypt-type index; other indexes mean TEA.
uint32_t EncryptTypeOfIndex(uint32_t index) {
  // The index is a position in this table, not the type itself: index 1 gives 6 and index 3 gives
  // 5, while 4 or above falls back to 1. Reordering the entries would change the meaning of the
  // server's answer.
  constexpr uint32_t kTypes[] = {1, 6, 4, 5};  // TEA, AES, SM4 ECB, SM4 GCM
  return index < std::size(kTypes) ? kTypes[index] : kTypes[0];
}

base::Value Failed(const char* message) {
  return LoginAnswerResult::Make(LoginAnswerResult::kDecodeFailedCode, message);
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OpenA2D2OnlineCodec::EncodeRequest(uint32_t app_id,
                                                                                   const std::string& user_id,
                                                                                   const std::string& user_sig) const {
  PbFieldWriter head;
  head.AddUint32(2, kHeadCommand);
  head.AddUint32(3, kHeadVersion);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> head_bytes = IPbCodec::Encode(&head);
  if (!head_bytes) {
    NEROVA_LOG(kLogError, "encode head failed");
    return nullptr;
  }

  PbFieldWriter online;
  // No id is known before the exchange, so 0 makes FillRequest omit field 20; the two flags put 1
  // in field 1 and 0 in field 25.
  OnlineCodec::FillRequest(&online, 0, true, false);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> online_bytes = IPbCodec::Encode(&online);
  PbFieldWriter body;
  std::shared_ptr<PbFieldWriter> account = body.AddMessage(1);
  account->AddUint32(1, app_id);
  account->AddString(3, user_id);
  account->AddString(4, user_sig);
  account->AddUint64(6, kBodyField6);
  if (online_bytes) body.AddBytes(2, online_bytes->cdata(), static_cast<uint32_t>(online_bytes->size()));
  // A failed online request skips this encode too, so both failures end in the single null check
  // below.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body_bytes = online_bytes ? IPbCodec::Encode(&body) : nullptr;
  if (!body_bytes) {
    NEROVA_LOG(kLogError, "encode body failed");
    return nullptr;
  }

  const size_t head_length = head_bytes->size();
  const size_t body_length = body_bytes->size();
  // The lengths travel as 32-bit fields, so the body is held to what remains after the head and
  // the ten framing bytes.
  if (head_length > UINT32_MAX || body_length > UINT32_MAX - head_length - kFrameOverhead) {
    NEROVA_LOG(kLogError, "encode body failed|body_size:%zu", body_length);
    return nullptr;
  }
  // With a head of 6 bytes and a body of 200, the frame has 216 bytes: the head starts at 9, the
  // body at 15, and the end byte is at 215.
  auto frame = std::make_unique<im::basic::NQCopyOnWriteBuffer>(head_length + body_length + kFrameOverhead);
  uint8_t* out = frame->data();
  out[0] = kFrameStart;
  Put32(out + 1, static_cast<uint32_t>(head_length));
  Put32(out + 5, static_cast<uint32_t>(body_length));
  memcpy(out + 9, head_bytes->cdata(), head_length);
  memcpy(out + 9 + head_length, body_bytes->cdata(), body_length);
  out[9 + head_length + body_length] = kFrameEnd;
  // The body holds the user signature: wipe the copy that is not sent.
  explicit_bzero(body_bytes->data(), body_length);
  return frame;
}

// Nothing is returned, so a failure shows only as an output that was not written. The package is
// stored before the online part is checked, so the first output can be filled while the second is
// not; test each separately.
void OpenA2D2OnlineCodec::DecodeResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                         im::basic::NQCopyOnWriteBuffer* transport_package,
                                         im::basic::NQCopyOnWriteBuffer* online_answer) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) {
    NEROVA_LOG(kLogError, "invalid response buffer");
    return;
  }
  const std::string& package = reader->GetString(1);
  if (package.empty()) {
    NEROVA_LOG(kLogError, "invalid opena2d2 response buffer");
    return;
  }
  transport_package->SetData(package.data(), package.size());
  const std::string& online = reader->GetString(2);
  if (online.empty()) {
    NEROVA_LOG(kLogError, "invalid online response buffer");
    return;
  }
  online_answer->SetData(online.data(), online.size());
}

base::Value OpenA2D2OnlineCodec::DecodeTicketResponse(const im::basic::NQCopyOnWriteBuffer& plain, uint64_t* tiny_id,
                                                      std::string* a2, std::string* d2, std::string* d2_key,
                                                      uint32_t* encrypt_type) const {
  const size_t size = plain.size();
  const uint8_t* p = plain.cdata();
  // Nine bytes hold just the start byte and the two lengths, so a frame needs at least ten. This
  // test must come first, because the reads below go up to index 8 and to the last byte.
  if (size <= 9) return Failed("invalid buffer");
  if (p[0] != kFrameStart || p[size - 1] != kFrameEnd) return Failed("invalid STX or ETX");
  // 64-bit sums: two 32-bit lengths cannot wrap past the size.
  const uint64_t head_length = Get32(p + 1);
  const uint64_t body_length = Get32(p + 5);
  // The match must be exact: lengths 6 and 200 pass only with a size of 216. Both parses below
  // rely on it to stay inside the buffer.
  if (head_length + body_length + kFrameOverhead != size) return Failed("invalid buffer length");

  PbFieldReader head;
  if (!head.ParseFromArray(p + 9, head_length)) return Failed("decode head failed");
  const uint32_t code = head.GetUint32(7);
  // The server's refusal is in the head, so it is reported before the body is parsed, and the out
  // values keep what the caller had in them.
  if (code != 0) return LoginAnswerResult::Make(code, head.GetString(8));

  PbFieldReader body;
  if (!body.ParseFromArray(p + 9 + head_length, body_length)) return Failed("decode body failed");
  *tiny_id = body.GetUint64(1);
  *a2 = body.GetString(2);
  *d2 = body.GetString(3);
  *d2_key = body.GetString(4);
  *encrypt_type = EncryptTypeOfIndex(body.GetUint32(13));
  return LoginAnswerResult::Make(0, "OK");
}
