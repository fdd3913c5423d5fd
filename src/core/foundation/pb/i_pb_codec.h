// IPbCodec: the static entry points between the field codec and packet
// bodies: Encode turns a finished PbFieldWriter into body bytes, Decode turns
// a received body into a PbFieldReader. Stateless; safe on any thread for
// writers and readers that thread owns.
#ifndef NEROVA_CORE_FOUNDATION_PB_I_PB_CODEC_H_
#define NEROVA_CORE_FOUNDATION_PB_I_PB_CODEC_H_

#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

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
};

#endif  // NEROVA_CORE_FOUNDATION_PB_I_PB_CODEC_H_
