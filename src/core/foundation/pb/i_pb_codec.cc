#include "core/foundation/pb/i_pb_codec.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> IPbCodec::Encode(const PbFieldWriter* writer) {
  if (writer == nullptr) return nullptr;
  uint32_t size = writer->ByteSize();
  if (size == 0) return nullptr;
  // Zero-filled storage of exactly the encoded size, then written in place.
  auto buffer = std::make_unique<im::basic::NQCopyOnWriteBuffer>(size, size);
  if (!writer->SerializeToArray(buffer->data())) return nullptr;
  return buffer;
}

std::unique_ptr<PbFieldReader> IPbCodec::Decode(const im::basic::NQCopyOnWriteBuffer& buffer) {
  auto reader = std::make_unique<PbFieldReader>();
  if (!reader->ParseFromArray(buffer.cdata(), buffer.size())) return nullptr;
  return reader;
}
