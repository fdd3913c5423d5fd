// The bytes of a message the client's field writer built, for the bodies the
// test service answers with; empty for an empty message or a failed write.
#ifndef NEROVA_TESTING_SERVER_PB_FIELD_BYTES_H_
#define NEROVA_TESTING_SERVER_PB_FIELD_BYTES_H_

#include <cstdint>
#include <string>

#include "core/foundation/pb/pb_field_writer.h"

namespace nerova::testing {

inline std::string PbFieldBytes(const PbFieldWriter& writer) {
  std::string bytes(writer.ByteSize(), '\0');
  if (bytes.empty() || !writer.SerializeToArray(reinterpret_cast<uint8_t*>(bytes.data()))) return std::string();
  return bytes;
}

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_PB_FIELD_BYTES_H_
