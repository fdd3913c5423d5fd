// IDConvertorCodec: the bodies of the two ID-conversion commands,
// "bravik.pbtinyidtouserid" (tiny IDs to user IDs) and
// "bravik.pbuseridtotinyid" (user IDs to tiny IDs).
//
//   tiny ID request: 1 {1 uint32 app ID}, 2 uint64 tiny ID (repeated)
//   user ID request: 1 {1 uint32 app ID}, 2 {3 bytes user ID} (repeated)
//   answer of both:  1 {1 uint32 result code, 2 bytes error message},
//                    2 {3 bytes user ID, 4 uint64 tiny ID} (repeated)
//
// Without state; the ID converter makes one around each encode or decode.
// Any thread.
#ifndef NEROVA_CORE_ENGINE_ID_ID_CONVERTOR_CODEC_H_
#define NEROVA_CORE_ENGINE_ID_ID_CONVERTOR_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class IDConvertorCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr char kDecodeFailedMessage[] = "decode pb failed";
  // The most items one answer may carry: a request asks for at most this
  // many IDs, so items beyond it are dropped (with a warning) unread.
  static constexpr size_t kMaxAnswerItems = 1000;

  // The body, IDs in the given order; null when there is no ID.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeTinyIDToUserIDRequest(
      uint32_t app_id, const std::vector<uint64_t>& tiny_ids) const;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeUserIDToTinyIDRequest(
      uint32_t app_id, const std::vector<std::string>& user_ids) const;

  // A dictionary: "uint32_code", "bytes_err_msg" and, on success, the list
  // "rpt_msg_kev_user_id" of dictionaries holding the fields each item has
  // of "bytes_open_id" (user ID) and "uint64_tiny_id". An empty body gives
  // code 0 and no list; a body that does not parse gives 6001 "decode pb
  // failed"; a non-zero result code gives that code, the result's message
  // and no list. A missing result head counts as success.
  base::Value DecodeResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
};

#endif  // NEROVA_CORE_ENGINE_ID_ID_CONVERTOR_CODEC_H_
