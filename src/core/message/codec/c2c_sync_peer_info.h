// C2CSyncPeerInfo: one peer of a C2C synchronisation page: the read and
// unread state the service keeps for the conversation, the position of its
// last message and the messages of the page. A value filled by
// C2CMessageSynchronizeCodec and handed on by the synchroniser (which fills
// the user ID) on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_C2C_SYNC_PEER_INFO_H_
#define NEROVA_CORE_MESSAGE_CODEC_C2C_SYNC_PEER_INFO_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

class C2CSyncPeerInfo {
 public:
  C2CSyncPeerInfo();
  C2CSyncPeerInfo(const C2CSyncPeerInfo&);
  C2CSyncPeerInfo(C2CSyncPeerInfo&&) noexcept;
  C2CSyncPeerInfo& operator=(const C2CSyncPeerInfo&);
  C2CSyncPeerInfo& operator=(C2CSyncPeerInfo&&) noexcept;
  ~C2CSyncPeerInfo();

  // "user_id:%s|message_read_timestamp:%u|unread_message_count:%u|
  // abstract_message_count:%u".
  std::string ToString() const;

  uint64_t tiny_id = 0;
  std::string user_id;
  uint32_t message_read_timestamp = 0;
  uint32_t unread_message_count = 0;
  // Server time, sequence and random of the conversation's last message.
  im::MessageKey last_message_position;
  uint32_t abstract_message_count = 0;
  std::vector<std::shared_ptr<im::Message>> messages;
  // The page's messages still as the page carried them, in page order, when
  // the codec defers their decoding (C2CMessageSynchronizeCodec::
  // DecodeMessages makes them messages).
  std::vector<std::string> encoded_messages;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_C2C_SYNC_PEER_INFO_H_
