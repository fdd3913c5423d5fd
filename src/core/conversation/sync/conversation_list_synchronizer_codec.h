// ConversationListSynchronizerCodec: the body of "Recentcontact.PageGet_PB"
// (the paging position) and its answer (one page of the server's
// conversation list, its conversation groups and the next position), in the
// field codec. C2C peers are left as tiny IDs for the caller to convert.
//
// Stateless apart from its message encoder; used on the logic thread by
// ConversationListSynchronizer, which owns it.
#ifndef NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_CODEC_H_
#define NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"

class MessageEncoder;
class PbFieldReader;

struct ConversationListPosition {
  uint64_t normal_conversation_ts = 0;
  uint64_t normal_conversation_index = 0;
  uint64_t pin_conversation_ts = 0;
  uint64_t pin_conversation_index = 0;
};

struct ConversationListPage {
  uint32_t code = 0;
  std::string error_message;
  std::vector<std::shared_ptr<im::Conversation>> conversations;
  // Conversation group ID -> name.
  std::map<uint64_t, std::string> groups;
  bool is_synchronize_complete = false;
  // Fields as sent: a zero time stamp means "keep the previous one".
  ConversationListPosition position;
};

class ConversationListSynchronizerCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  ConversationListSynchronizerCodec();
  ~ConversationListSynchronizerCodec();
  ConversationListSynchronizerCodec(const ConversationListSynchronizerCodec&) = delete;
  ConversationListSynchronizerCodec& operator=(const ConversationListSynchronizerCodec&) = delete;

  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(uint64_t tiny_id,
                                                         const ConversationListPosition& position) const;
  // An unparsable body gives code 6001 "decode pb failed".
  ConversationListPage Decode(const im::basic::NQCopyOnWriteBuffer& body) const;

 private:
  std::shared_ptr<im::Conversation> DecodeItem(PbFieldReader* item) const;

  std::unique_ptr<MessageEncoder> encoder_;
};

#endif  // NEROVA_CORE_CONVERSATION_SYNC_CONVERSATION_LIST_SYNCHRONIZER_CODEC_H_
