/*
 * Builds the request for one page of C2C history and turns its answer back into messages. Encode
 * picks a time point or a time range from the option, serializes header and request separately,
 * joins them behind two length words and wraps that frame in an outer body. Decode opens the same
 * layers from the outside in and stops at the first that fails, before it has written to the
 * caller's outputs. No paging state is kept between calls, so the caller has to supply the
 * position each page starts from.
 */
#include "core/message/codec/c2c_cloud_message_codec.h"

#include <string>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/config/system_config.h"

namespace {

constexpr uint32_t kRequestConstant = 6;
constexpr uint32_t kStateRevoked = 8;
constexpr uint32_t kStateDeleted = 4;
constexpr uint64_t kNewestPageMarginSeconds = 60;

// An empty string stands both for a writer with no bytes and for a failed write, so Encode needs
// only one test for either.
std::string Serialize(const PbFieldWriter& writer) {
  const uint32_t size = writer.ByteSize();
  if (size == 0) return std::string();
  std::string bytes(size, '\0');
  if (!writer.SerializeToArray(reinterpret_cast<uint8_t*>(bytes.data()))) return std::string();
  return bytes;
}

// Puts the most significant byte first: 300, which is 0x12C, becomes 00 00 01 2C.
void AppendU32(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// Reverses AppendU32. Four bytes must exist from |offset| on, which Decode ensures by checking the
// frame size first. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over
// the higher bits.
uint32_t ReadU32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

// A key whose server time is 0 is placed by its client time instead.
uint64_t KeyTime(const im::MessageKey& key) {
  return key.server_time != 0 ? key.server_time : key.client_time;
}

// The wire fields are 32 bits wide, so only the low 32 bits of each value are sent.
void AddPosition(PbFieldWriter* page, uint64_t time, uint64_t sequence, uint64_t random) {
  std::shared_ptr<PbFieldWriter> position = page->AddMessage(3);
  position->AddUint32(1, static_cast<uint32_t>(time));
  position->AddUint32(2, static_cast<uint32_t>(sequence));
  position->AddUint32(3, static_cast<uint32_t>(random));
}

// A null |second| leaves the second time out altogether, which is how the from-point directions
// are sent; the in-range directions pass both times.
void AddRange(PbFieldWriter* request, int32_t direction, uint64_t first, const uint64_t* second) {
  std::shared_ptr<PbFieldWriter> range = request->AddMessage(3)->AddMessage(1);
  range->AddInt32(1, direction);
  range->AddUint32(2, static_cast<uint32_t>(first));
  if (second != nullptr) range->AddUint32(3, static_cast<uint32_t>(*second));
}

}  // namespace

C2CCloudMessageCodec::C2CCloudMessageCodec() : encoder_(std::make_unique<MessageEncoder>()) {}

// A null encoder is replaced by a default one, so Decode can use encoder_ without testing it.
C2CCloudMessageCodec::C2CCloudMessageCodec(std::unique_ptr<MessageEncoder> encoder)
    : encoder_(encoder != nullptr ? std::move(encoder) : std::make_unique<MessageEncoder>()) {}

C2CCloudMessageCodec::~C2CCloudMessageCodec() = default;

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> C2CCloudMessageCodec::Encode(
    uint64_t self_tiny_id, uint64_t peer_tiny_id, const im::MessageListGetOption& option) const {
  // The clock is read once, so the point, the range and the test of the position against the range
  // all use the same time.
  return Encode(self_tiny_id, peer_tiny_id, option, GetServerTimeSeconds());
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> C2CCloudMessageCodec::Encode(
    uint64_t self_tiny_id, uint64_t peer_tiny_id, const im::MessageListGetOption& option,
    uint64_t server_now) const {
  PbFieldWriter header;
  std::shared_ptr<PbFieldWriter> who = header.AddMessage(1);
  who->AddUint64(1, self_tiny_id);
  who->AddUint32(2, 1);
  std::shared_ptr<PbFieldWriter> route = header.AddMessage(2);
  route->AddUint64(1, self_tiny_id);
  route->AddUint64(2, peer_tiny_id);
  route->AddUint32(3, SystemConfig::GetInstance()->GetSDKAppID());

  PbFieldWriter request;
  request.AddUint64(1, self_tiny_id);
  std::shared_ptr<PbFieldWriter> page = request.AddMessage(2);
  page->AddUint32(2, option.count);
  page->AddUint32(4, kRequestConstant);
  const bool older = option.to_older_message;
  const im::MessageKey* from = option.from_position.get();
  if (!option.IsTimeRangeSpecified()) {
    // The newest page reaches past the estimated server time: the estimate
    // is learned from a time in whole seconds and trails the server's clock
    // by up to a second and the answer's travel, and a message the server
    // stamped in that gap would be left out of the page.
    const uint64_t newest = older ? server_now + kNewestPageMarginSeconds : server_now;
    // With no position and server_now at 1000, an older page starts at 1060 and a newer page at
    // 1000. A given position is used as it is, without the margin.
    const uint64_t point = from != nullptr ? KeyTime(*from) : newest;
    AddPosition(page.get(), point, from != nullptr ? from->sequence : 0, from != nullptr ? from->random : 0);
    AddRange(&request, older ? kDirectionOlderFromPoint : kDirectionNewerFromPoint, point, nullptr);
  } else {
    uint64_t begin = 0;
    uint64_t end = 0;
    option.GetTimeRangeSpecified(server_now, &begin, &end);
    // The position decides between three requests: inside the range, outside it, or none given.
    if (from != nullptr) {
      const uint64_t key_time = KeyTime(*from);
      AddPosition(page.get(), key_time, from->sequence, from->random);
      // A position inside the range replaces the edge the page starts from. For a range of 100 to
      // 200 and a position at 150, an older page asks for 100 to 150 and a newer page for 150 to
      // 200.
      if (option.IsFromPositionInTimeRange(server_now)) {
        (older ? end : begin) = key_time;
        AddRange(&request, older ? kDirectionOlderInRange : kDirectionNewerInRange, begin, &end);
      } else {
        // For a position outside the range the request falls back to a plain from-point fetch, and
        // begin and end are not sent.
        AddRange(&request, older ? kDirectionOlderFromPoint : kDirectionNewerFromPoint, key_time, nullptr);
      }
    } else {
      AddRange(&request, older ? kDirectionOlderInRange : kDirectionNewerInRange, begin, &end);
    }
  }

  const std::string header_bytes = Serialize(header);
  if (header_bytes.empty()) {
    NEROVA_LOG(kLogError, "encode header failed");
    return nullptr;
  }
  const std::string request_bytes = Serialize(request);
  if (request_bytes.empty()) {
    NEROVA_LOG(kLogError, "encode request failed");
    return nullptr;
  }
  std::string frame;
  frame.reserve(kFrameHeadSize + header_bytes.size() + request_bytes.size());
  // Both lengths come before either message, so a header of 20 bytes and a request of 30 make a
  // frame of 8 + 20 + 30 = 58 bytes.
  AppendU32(&frame, static_cast<uint32_t>(header_bytes.size()));
  AppendU32(&frame, static_cast<uint32_t>(request_bytes.size()));
  frame += header_bytes;
  frame += request_bytes;

  PbFieldWriter body;
  body.AddMessage(1)->AddMessage(2)->AddString(2, frame);
  return IPbCodec::Encode(&body);
}

bool C2CCloudMessageCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body, bool* complete,
                                  std::vector<std::shared_ptr<im::Message>>* messages) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "prase response failed");
    return false;
  }
  // The outer result is optional: an answer without it goes on to the frame as a success.
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    const uint32_t code = head->GetUint32(1);
    if (code != 0) {
      NEROVA_LOG(kLogError, "error_code:%u|error_message:%s", code, head->GetString(2).c_str());
      return false;
    }
  }
  const std::string& frame = reader->GetString(2);
  // This must come before the ReadU32 calls, which do not check bounds themselves.
  if (frame.size() < kFrameHeadSize) {
    NEROVA_LOG(kLogError, "invalid response data length:%u|mininum length:%u", static_cast<uint32_t>(frame.size()),
               kFrameHeadSize);
    return false;
  }
  const uint32_t header_size = ReadU32(frame, 0);
  const uint32_t response_size = ReadU32(frame, 4);
  if (header_size == 0) {
    NEROVA_LOG(kLogError, "invalid header_size:%u", header_size);
    return false;
  }
  if (response_size == 0) {
    NEROVA_LOG(kLogError, "invalid get_response_size:%u", response_size);
    return false;
  }
  // Added in 64 bits: two lengths near 2^32 must not wrap to the frame size.
  const uint64_t total = uint64_t{kFrameHeadSize} + header_size + response_size;
  // Requiring equality refuses both a cut-off frame and trailing bytes, and keeps the two parses
  // below within the frame.
  if (total != frame.size()) {
    NEROVA_LOG(kLogError, "invalid response data length:%u|mininum length:%llu", static_cast<uint32_t>(frame.size()),
               static_cast<unsigned long long>(total));
    return false;
  }
  PbFieldReader header;
  if (!header.ParseFromArray(frame.data() + kFrameHeadSize, header_size)) {
    NEROVA_LOG(kLogError, "decode header failed");
    return false;
  }
  // The service reports its own code inside the framed header, so a success in the outer result
  // does not settle the outcome.
  if (std::shared_ptr<PbFieldReader> result = header.GetMessage(1)) {
    const uint32_t code = result->GetUint32(7);
    if (code != 0) {
      NEROVA_LOG(kLogError, "zarnik error, error_code:%u|error_message:%s", code, result->GetString(8).c_str());
      return false;
    }
  }
  PbFieldReader response;
  if (!response.ParseFromArray(frame.data() + kFrameHeadSize + header_size, response_size)) {
    NEROVA_LOG(kLogError, "decode response failed");
    return false;
  }
  // An answer without the state message counts as not complete.
  if (complete != nullptr) {
    std::shared_ptr<PbFieldReader> state = response.GetMessage(1);
    *complete = state != nullptr && state->GetBool(1);
  }
  std::shared_ptr<PbFieldReader> list = response.GetMessage(2);
  // A missing list is a successful empty page, and a caller that passes no |messages| still gets
  // |complete|.
  if (list == nullptr || messages == nullptr) return true;
  const int items = list->GetRepeatedMessageSize(1);
  for (int i = 0; i < items; ++i) {
    std::shared_ptr<PbFieldReader> item = list->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    std::shared_ptr<im::Message> message = encoder_->DecodeWholeMessage(item->GetMessage(3).get());
    if (message == nullptr) continue;
    if (std::shared_ptr<PbFieldReader> info = item->GetMessage(1)) {
      const uint32_t state = info->GetUint32(8);
      // Any state other than these two leaves the status the encoder gave the message.
      if (state == kStateRevoked) message->message_status = 6;
      if (state == kStateDeleted) message->message_status = 4;
    }
    if (item->GetUint32(4) != 0) message->receipt_peer_read = true;
    messages->push_back(std::move(message));
  }
  return true;
}
