// Pages of arbitrary bytes: the C2C synchronisation answer (in a run and
// after the flag-two page), the framed C2C cloud answer, the group cloud
// answer and the send answers. Nothing may read outside its input, and no
// page may yield more than its caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/message/codec/c2c_cloud_message_codec.h"
#include "core/message/codec/c2c_message_synchronize_codec.h"
#include "core/message/codec/group_cloud_message_codec.h"
#include "core/message/codec/message_sender_codec.h"

namespace {

uint64_t SelfTinyID() { return 10001; }

std::unique_ptr<MessageEncoder> Encoder() { return std::make_unique<MessageEncoder>(&SelfTinyID); }

// The bytes wrapped as a c2cramble answer whose frame holds them as the
// response (and a valid empty-result header), so the fuzzer reaches the
// items without learning the frame.
std::string AsCloudAnswer(const uint8_t* data, size_t size) {
  const std::string header("\x0a\x02\x38\x00", 4);
  std::string frame;
  for (uint32_t length : {static_cast<uint32_t>(header.size()), static_cast<uint32_t>(size)}) {
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(length >> shift));
  }
  frame += header;
  frame.append(reinterpret_cast<const char*>(data), size);
  std::string body("\x12", 1);
  size_t length = frame.size();
  while (length >= 0x80) {
    body.push_back(static_cast<char>(length | 0x80));
    length >>= 7;
  }
  body.push_back(static_cast<char>(length));
  return body + frame;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Logger::GetInstance()->SetConsoleLogEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  const im::basic::NQCopyOnWriteBuffer body(data, size);

  for (int32_t flag : {0, 2}) {
    C2CMessageSynchronizeCodec sync(Encoder());
    sync.SetState(0, 0, flag, "cookie");
    std::unique_ptr<C2CSyncResponse> page = sync.Decode(body);
    if (page == nullptr) continue;
    // Every peer and message takes at least two bytes of the body.
    if (page->peers.size() > size / 2) std::abort();
    size_t messages = 0;
    for (const auto& [tiny_id, peer] : page->peers) messages += peer.messages.size();
    if (messages > size / 2) std::abort();
  }

  C2CCloudMessageCodec cloud(Encoder());
  bool complete = false;
  std::vector<std::shared_ptr<im::Message>> messages;
  cloud.Decode(body, &complete, &messages);
  const std::string wrapped = AsCloudAnswer(data, size);
  cloud.Decode(im::basic::NQCopyOnWriteBuffer(wrapped.data(), wrapped.size()), &complete, &messages);
  if (messages.size() > size + wrapped.size()) std::abort();

  GroupCloudMessageCodec group(Encoder());
  std::vector<std::shared_ptr<im::Message>> group_messages;
  bool first = false;
  bool second = false;
  std::set<uint32_t> invisible;
  group.Decode(body, &group_messages, &first, &second, &invisible);
  if (group_messages.size() > size / 2) std::abort();
  if (invisible.size() > size) std::abort();

  MessageSenderCodec sender(Encoder());
  sender.Decode(1, body);
  sender.Decode(2, body);
  return 0;
}
