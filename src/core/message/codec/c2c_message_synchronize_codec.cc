/*
 * Writes the request for each synchronisation page and reads the answer, carrying the flag and
 * cookie from one page to the next. SetState gives the starting point; after that Encode and
 * Decode are meant to alternate, because Decode replaces the values the next Encode sends.
 * Messages are decoded along with their page or kept as bytes for DecodeMessages, and both ways go
 * through DecodeMessage.
 */
#include "core/message/codec/c2c_message_synchronize_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"

namespace {

constexpr uint32_t kSynchronizeRequestConstant = 3;

}  // namespace

C2CMessageSynchronizeCodec::C2CMessageSynchronizeCodec() : encoder_(std::make_unique<MessageEncoder>()) {}

C2CMessageSynchronizeCodec::C2CMessageSynchronizeCodec(std::unique_ptr<MessageEncoder> encoder)
    : encoder_(encoder != nullptr ? std::move(encoder) : std::make_unique<MessageEncoder>()) {}

C2CMessageSynchronizeCodec::~C2CMessageSynchronizeCodec() = default;

// Replaces the whole paging state but leaves the defer setting alone. Starting with a flag of 2
// makes the next successful Decode report completion without reading peers.
void C2CMessageSynchronizeCodec::SetState(uint8_t mode, uint8_t read_report, int32_t flag,
                                          const std::string& cookie) {
  mode_ = mode;
  read_report_ = read_report;
  flag_ = flag;
  cookie_ = cookie;
}

// Changes no state, so encoding again before the next Decode describes the same page.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> C2CMessageSynchronizeCodec::Encode() const {
  PbFieldWriter writer;
  writer.AddString(1, cookie_);
  writer.AddInt32(2, flag_);
  writer.AddUint32(4, mode_);
  writer.AddUint32(5, read_report_);
  writer.AddUint32(8, kSynchronizeRequestConstant);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<C2CSyncResponse> C2CMessageSynchronizeCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "prase response failed");
    return nullptr;
  }
  auto response = std::make_unique<C2CSyncResponse>();
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    response->result_code = head->GetUint32(1);
    response->error_message = head->GetString(2);
  }
  // Returning before the flag and cookie are touched lets the next Encode ask for the same page
  // again.
  if (response->result_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%u|error_message:%s", response->result_code, response->error_message.c_str());
    return response;
  }
  // This tests the flag the previous page left, so it must run before the state is updated below.
  // A page that brings flag 2 still delivers its own peers with complete false; only the following
  // answer sets complete.
  if (flag_ == kFlagFinished) {
    response->complete = true;
    response->cookie = cookie_;
    return response;
  }

  flag_ = reader->GetInt32(3);
  cookie_ = reader->GetString(2);
  response->cookie = cookie_;
  const int peers = reader->GetRepeatedMessageSize(4);
  for (int i = 0; i < peers; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(4, static_cast<uint32_t>(i));
    const uint64_t tiny_id = item->GetUint64(2);
    if (response->peers.count(tiny_id) != 0) continue;
    C2CSyncPeerInfo peer;
    peer.tiny_id = tiny_id;
    peer.message_read_timestamp = item->GetUint32(1);
    peer.unread_message_count = item->GetUint32(7);
    peer.abstract_message_count = item->GetUint32(6);
    if (std::shared_ptr<PbFieldReader> position = item->GetMessage(5)) {
      peer.last_message_position.server_time = position->GetUint32(1);
      peer.last_message_position.sequence = position->GetUint32(2);
      peer.last_message_position.random = position->GetUint32(3);
    }
    // Each message is read on its own reader: the page's reader then keeps
    // only the peers, and one small store serves every message in turn.
    const uint32_t count = item->GetRepeatedStringSize(3);
    // Deferred bytes are copied without being parsed, so a damaged message goes unnoticed here and
    // is dropped only in DecodeMessages.
    if (defer_messages_) {
      peer.encoded_messages.reserve(count);
      for (uint32_t j = 0; j < count; ++j) peer.encoded_messages.push_back(item->GetRepeatedString(3, j));
    } else {
      for (uint32_t j = 0; j < count; ++j) DecodeMessage(item->GetRepeatedString(3, j), &peer.messages);
    }
    response->peers.emplace(tiny_id, std::move(peer));
  }
  return response;
}

// The result can be shorter than |encoded|, so an index in one need not match the same index in
// the other.
std::vector<std::shared_ptr<im::Message>> C2CMessageSynchronizeCodec::DecodeMessages(
    const std::vector<std::string>& encoded) {
  std::vector<std::shared_ptr<im::Message>> messages;
  messages.reserve(encoded.size());
  for (const std::string& bytes : encoded) DecodeMessage(bytes, &messages);
  return messages;
}

void C2CMessageSynchronizeCodec::DecodeMessage(const std::string& bytes,
                                               std::vector<std::shared_ptr<im::Message>>* out) {
  PbFieldReader message_reader;
  if (!message_reader.ParseFromArray(bytes.data(), bytes.size())) return;
  out->push_back(encoder_->DecodeWholeMessage(&message_reader));
}
