// ClearUnreadMessageCodec: the bodies of "im_open_msg.read_all_msg", which
// marks every unread conversation read on the server.
//
// Request: 1 varint, 1 when C2C conversations are cleared; 2 repeated
// {1 bytes group ID, 2 varint the group's latest sequence (low 32 bits)}.
// Answer: 1 varint code; 2 bytes error text; 3 repeated {1 bytes group ID,
// 2 varint the sequence up to which it was cleared, 3 varint error code}.
//
// Stateless; used on the logic thread by ClearUnreadMessage.
#ifndef NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_CODEC_H_
#define NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

// A decoded answer: the command's code and text, the groups the server
// cleared (with their sequence) and the groups it refused (with the code).
struct ClearUnreadAnswer {
  uint32_t code = 0;
  std::string error_message;
  std::map<std::string, uint64_t> cleared_groups;
  std::map<std::string, uint32_t> failed_groups;
};

class ClearUnreadMessageCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(bool clear_c2c,
                                                                const std::map<std::string, uint64_t>& groups);
  // A body that does not parse (an empty one included): 6001 "decode pb
  // failed".
  static ClearUnreadAnswer Decode(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_CONVERSATION_UNREAD_CLEAR_UNREAD_MESSAGE_CODEC_H_
