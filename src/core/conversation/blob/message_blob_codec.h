// MessageBlobCodec: the two forms of the message module that rows of the
// conversation table carry: the storage elements of a draft's message (in
// the "content" blob) and the key of a conversation's last message (the
// "last_message_key" blob). The conversation storage and its content codec
// call it; the owner of the conversation module installs the message
// module's codecs behind it. Stateless and usable on any thread.
#ifndef NEROVA_CORE_CONVERSATION_BLOB_MESSAGE_BLOB_CODEC_H_
#define NEROVA_CORE_CONVERSATION_BLOB_MESSAGE_BLOB_CODEC_H_

#include <cstdint>
#include <vector>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

class MessageBlobCodec {
 public:
  virtual ~MessageBlobCodec() = default;

  // Adds one storage element per element of |message| under |field|; a null
  // message adds nothing.
  virtual void EncodeMessageContent(PbFieldWriter* writer, uint32_t field, const im::Message* message) const = 0;
  // Appends to |message| the elements of every entry of |field|.
  virtual void DecodeMessageContent(PbFieldReader* reader, uint32_t field, im::Message* message) const = 0;
  // The key buffer; empty for a key that is not valid.
  virtual std::vector<uint8_t> EncodeMessageKey(const im::MessageKey& key) const = 0;
  // A default key for an empty or damaged buffer.
  virtual im::MessageKey DecodeMessageKey(const std::vector<uint8_t>& buffer) const = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_BLOB_MESSAGE_BLOB_CODEC_H_
