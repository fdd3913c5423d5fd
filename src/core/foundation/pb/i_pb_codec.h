// IPbCodec: the static entry points between the field codec and packet
// bodies: Encode turns a finished PbFieldWriter into body bytes, Decode turns
// a received body into a PbFieldReader, and the bridges copy single fields
// between a typed dictionary (base::Value) and a writer or reader (nested
// messages through encoder and decoder callbacks that call the bridges
// again). Stateless; safe on any thread for the writers, readers and values
// that thread owns. Warnings are logged at level 5 from "i_pb_codec".
#ifndef NEROVA_CORE_FOUNDATION_PB_I_PB_CODEC_H_
#define NEROVA_CORE_FOUNDATION_PB_I_PB_CODEC_H_

#include <cstdint>
#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/value/value.h"
#include "platform/base/callback.h"

class IPbCodec {
 public:
  IPbCodec() = delete;

  // A buffer of exactly the encoded size; null for a null writer, a writer
  // that encodes to nothing, or a failed serialisation.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(const PbFieldWriter* writer);

  // A reader parsed from the buffer's bytes; null when they do not parse,
  // which includes an empty buffer. Callers report their own decode failure
  // (as a rule code 6001).
  static std::unique_ptr<PbFieldReader> Decode(const im::basic::NQCopyOnWriteBuffer& buffer);

  // Bridges between a typed dictionary (a base::Value DICTIONARY) and a
  // writer or reader, one field at a time. Each returns false at once, and
  // writes nothing, when the dictionary (or a value that is not a
  // dictionary), the writer or reader, or a required callback is missing.
  using Encoder = base::RepeatingCallback<bool(const base::Value&, PbFieldWriter*)>;
  using Decoder = base::RepeatingCallback<base::Value(PbFieldReader*)>;

  // An entry of exactly the matching tag (UINT32, UINT64, BOOLEAN, STRING)
  // is added to |field|: true. Absent or of another tag: false.
  static bool EncodeUint32(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field);
  static bool EncodeUint64(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field);
  static bool EncodeBool(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field);
  static bool EncodeString(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field);
  // A DICTIONARY entry becomes one embedded message filled by |encoder|; a
  // false from the encoder logs a warning. True when the entry was there.
  static bool EncodeMessage(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field,
                            const Encoder& encoder);
  // Each item of a LIST entry becomes one embedded message, in order; an
  // item whose encoder fails logs a warning and the rest go on. True when
  // the list was there.
  static bool EncodeList(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field,
                         const Encoder& encoder);

  // A present field is stored under |key| as UINT32, UINT64, BOOLEAN or
  // STRING: true. Absent: false, the dictionary unchanged.
  static bool DecodeUint32(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key);
  static bool DecodeUint64(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key);
  static bool DecodeBool(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key);
  static bool DecodeString(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key);
  // A present field: |decoder| runs on its first value parsed as a message
  // (null when it does not parse) and its result is stored under |key|,
  // whatever its tag: true. Absent: false.
  static bool DecodeMessage(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key,
                            const Decoder& decoder);
  // |decoder| runs on every value of the field that parses as a message, in
  // order; NONE results log a warning and are skipped, the others form a
  // LIST stored under |key| when it is not empty. True, also when the field
  // is absent.
  static bool DecodeList(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key,
                         const Decoder& decoder);
};

#endif  // NEROVA_CORE_FOUNDATION_PB_I_PB_CODEC_H_
