// MessageRemoveCodec: the body of "im_open_msg.msg_remove", which removes
// messages (notify messages such as the group mention ones) from the
// server: 1 repeated {1 uint64 sender tiny ID, 2 uint64 receiver tiny ID,
// 3 uint32 sequence, 4 uint32 random, 5 string group ID}. Stateless.
#ifndef NEROVA_CORE_MESSAGE_CODEC_MESSAGE_REMOVE_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_MESSAGE_REMOVE_CODEC_H_

#include <memory>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/message/message_key.h"

class MessageRemoveCodec {
 public:
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(const std::vector<im::MessageKey>& keys);
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_MESSAGE_REMOVE_CODEC_H_
