// SystemConfigCodec: the configuration file's byte layout. Converts the
// dictionary that SystemConfig builds (typed keys: "uint32_", "uint64_",
// "bool_", "string_", "rpt_" lists of dictionaries, and the embedded
// "server_config" dictionary) to and from one protocol-buffer message, field
// by field, by the file's fixed field table. Entries of another type than the
// table says are left out; unknown fields are ignored when reading.
//
// Stateless; safe on any thread.
#ifndef NEROVA_CORE_STORAGE_CONFIG_SYSTEM_CONFIG_CODEC_H_
#define NEROVA_CORE_STORAGE_CONFIG_SYSTEM_CONFIG_CODEC_H_

#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class SystemConfigCodec {
 public:
  SystemConfigCodec() = delete;

  // The encoded message; null when |dict| is not a dictionary or encodes to
  // nothing.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(const base::Value& dict);
  // The dictionary of the message; a NONE value when the bytes do not parse
  // (an empty buffer included).
  static base::Value Decode(const im::basic::NQCopyOnWriteBuffer& buffer);
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_SYSTEM_CONFIG_CODEC_H_
