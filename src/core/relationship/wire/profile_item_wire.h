// Profile items on the wire: how the friend and profile commands write and
// read one im::UserInfoItem (1 tag, 2 integer value, 3 bytes value,
// 4 repeated string list), and the status that every "Sns." and profile
// answer carries in fields 1001 (code) and 1002 (text).
//
// Stateless free functions; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_WIRE_PROFILE_ITEM_WIRE_H_
#define NEROVA_CORE_RELATIONSHIP_WIRE_PROFILE_ITEM_WIRE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/user/user_info_item.h"

namespace relationship_wire {

inline constexpr int32_t kDecodeFailedCode = 6001;
inline constexpr int32_t kEncodeFailedCode = 6002;
inline constexpr uint32_t kStatusCodeField = 1001;
inline constexpr uint32_t kStatusMessageField = 1002;
inline constexpr uint32_t kStatusFallbackMessageField = 1003;

// The outcome a decoder reports.
struct Status {
  int32_t code = 0;
  std::string message;
};

// The friend commands' form: the tag, then by value type 3 every string as
// field 4, 2 field 3, 1 field 2; other types the tag alone.
void WriteFriendItem(PbFieldWriter* writer, const im::UserInfoItem& item);
// The profile-set form: type 1 field 2, type 2 field 3, any other type the
// tag alone.
void WriteProfileItem(PbFieldWriter* writer, const im::UserInfoItem& item);

// Reads every value that is present; the value type is that of the last
// present value field (2 gives 1, 3 gives 2, 4 gives 3).
im::UserInfoItem ReadItem(PbFieldReader* reader);

// The body's fields; null when the bytes do not parse and for an empty
// body, which the decoders take as a message without fields (callers check
// the size first).
std::unique_ptr<PbFieldReader> ParseBody(const im::basic::NQCopyOnWriteBuffer& body);

// An answer's fields once its status says success: null for an empty body
// (with |status| 0 "OK"), for bytes that do not parse (6001) and when the
// server reported an error (its code and text); failures are logged.
std::unique_ptr<PbFieldReader> ReadAnswer(const im::basic::NQCopyOnWriteBuffer& body, Status* status);

// The bytes of |writer|, or null when it encodes to nothing.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Serialize(const PbFieldWriter& writer);

}  // namespace relationship_wire

#endif  // NEROVA_CORE_RELATIONSHIP_WIRE_PROFILE_ITEM_WIRE_H_
