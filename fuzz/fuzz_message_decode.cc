// Whole messages of arbitrary bytes: the envelope and body decoders, every
// system notice decoder fed the bytes as its content, the single and
// multiple push bodies, and an encode of what was decoded. Nothing may read
// outside its input, and no body may yield more elements than the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/codec/message_receiver_codec.h"
#include "core/message/wire/message_encoder.h"
#include "core/message/wire/system_element_decoder.h"

namespace {

uint64_t SelfTinyID() { return 10001; }

constexpr uint32_t kSubTypes[] = {20, 23, 32, 33, 55, 56, 97, 98, 99, 105, 113};

void CheckCap(const im::Message& message) {
  // The cap, plus the one system element a notice may add.
  if (message.message_elements.size() > MessageEncoder::kMaxElements + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Logger::GetInstance()->SetConsoleLogEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  MessageEncoder encoder(&SelfTinyID);
  PbFieldReader reader;
  if (reader.ParseFromArray(data, size)) {
    std::shared_ptr<im::Message> message = encoder.DecodeWholeMessage(&reader);
    if (message == nullptr) std::abort();
    CheckCap(*message);
    for (int32_t type : {1, 2}) {
      message->message_type = type;
      PbFieldWriter writer;
      encoder.EncodeWholeMessage(&writer, *message, type == 2);
      std::vector<uint8_t> bytes(writer.ByteSize());
      if (!bytes.empty()) writer.SerializeToArray(bytes.data());
    }
    for (uint32_t sub_type : kSubTypes) {
      message->message_sub_type = sub_type;
      SystemElementDecoder::Decode(&reader, *message);
    }
    encoder.DecodeMessageBody(&reader, message.get());
    CheckCap(*message);
  }

  const im::basic::NQCopyOnWriteBuffer body(data, size);
  MessageReceiverCodec receiver(std::make_unique<MessageEncoder>(&SelfTinyID));
  std::shared_ptr<im::Message> pushed;
  receiver.DecodeMessagePush(body, &pushed);
  std::vector<std::shared_ptr<im::Message>> pushed_list;
  receiver.DecodeMultiMessagePush(body, &pushed_list);
  if (pushed_list.size() > size / 2) std::abort();
  return 0;
}
