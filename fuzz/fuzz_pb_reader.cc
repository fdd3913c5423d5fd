// Parses arbitrary bytes with PbFieldReader and walks every getter of the
// common field numbers, descending into sub-messages (single and repeated)
// up to a fixed depth. Malformed input must fail cleanly, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"

namespace {

constexpr int kMaxDepth = 24;
constexpr uint32_t kFields[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 31, 63, 64, 127, 1000, 536870911};

uint64_t Walk(PbFieldReader* reader, int depth, int* budget) {
  uint64_t sum = 0;
  for (uint32_t field : kFields) {
    if (--*budget < 0) return sum;
    sum += reader->HasField(field) + reader->GetBool(field) + static_cast<uint64_t>(reader->GetInt32(field)) +
           reader->GetUint32(field) + static_cast<uint64_t>(reader->GetInt64(field)) + reader->GetUint64(field) +
           reader->GetString(field).size() + static_cast<uint64_t>(reader->GetDouble(field) != 0);
    uint32_t numbers = reader->GetRepeatedUint64Size(field);
    for (uint32_t i = 0; i <= numbers; ++i) sum += reader->GetRepeatedUint32(field, i) + reader->GetRepeatedUint64(field, i);
    uint32_t strings = reader->GetRepeatedStringSize(field);
    for (uint32_t i = 0; i <= strings; ++i) sum += reader->GetRepeatedString(field, i).size();
    if (depth >= kMaxDepth) continue;
    if (std::shared_ptr<PbFieldReader> child = reader->GetMessage(field)) sum += Walk(child.get(), depth + 1, budget);
    int count = reader->GetRepeatedMessageSize(field);
    for (int i = 0; i <= count; ++i) {
      std::shared_ptr<PbFieldReader> child = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
      if (i == count) {
        if (child) __builtin_trap();  // out of range must be null
        continue;
      }
      if (!child) __builtin_trap();
      sum += Walk(child.get(), depth + 1, budget);
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  im::basic::NQCopyOnWriteBuffer buffer(data, size);
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(buffer);
  PbFieldReader direct;
  bool parsed = direct.ParseFromArray(data, size);
  if (parsed != (reader != nullptr)) __builtin_trap();
  int budget = 20000;
  if (reader) Walk(reader.get(), 0, &budget);
  budget = 20000;
  Walk(&direct, 0, &budget);  // also the partial fields of a failed parse
  return 0;
}
