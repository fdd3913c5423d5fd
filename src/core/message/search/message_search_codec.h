// MessageSearchCodec: the bodies of the server's message search,
// "message_search.query_with_pb" (protocol-buffer bodies, integers as
// varints, strings length-delimited, fields in ascending order).
//
//   Request: 1 string group ID (a group conversation only); 2 repeated
//     uint64 sender tiny IDs; 3 uint64 peer tiny ID (a C2C conversation
//     only); 4 repeated string keywords; 5 uint32 keyword match type;
//     6 uint32 start time; 7 uint32 end time; 8 repeated uint32 message
//     types; 9 bool false; 10 uint32 search count (a conversation search
//     only); 11 string continuation cookie (empty in a search's first
//     request). Times are seconds cut to 32 bits.
//   Answer: 1 error {1 uint32 code, 2 string message}; 2 uint32 complete
//     (not 0: the server search is complete); 3 uint32 total count;
//     4 repeated conversation {1 uint64 peer tiny ID, 2 string peer user ID,
//     3 string group ID, 4 uint32 message count, 5 uint32 latest time,
//     6 repeated bytes whole messages}; 5 string continuation cookie.
//
// Stateless apart from the message decoder it owns; used on the logic
// thread by MessageSearch.
#ifndef NEROVA_CORE_MESSAGE_SEARCH_MESSAGE_SEARCH_CODEC_H_
#define NEROVA_CORE_MESSAGE_SEARCH_MESSAGE_SEARCH_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/message/message.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"

// One decoded answer. On a failure (code not 0) only code and message are
// meaningful.
struct CloudSearchAnswer {
  int32_t code = 0;
  std::string message;
  bool complete = false;
  uint32_t total_count = 0;
  std::string cookie;
  // One item per conversation entry that names a C2C peer or a group, in
  // wire order, without messages.
  std::vector<im::MessageSearchResultItem> conversations;
  // The messages of those entries, in wire order.
  std::vector<std::shared_ptr<im::Message>> messages;
};

class MessageSearchCodec {
 public:
  static constexpr char kCommand[] = "message_search.query_with_pb";
  static constexpr int32_t kDecodeFailedCode = 6001;
  // The most conversation entries and messages one answer yields; the rest
  // is dropped, as in the other message pages.
  static constexpr size_t kMaxConversations = 1000;
  static constexpr size_t kMaxMessages = 1000;

  // Reads the self tiny ID from the current login.
  MessageSearchCodec();
  // A test names the user itself.
  explicit MessageSearchCodec(MessageEncoder::SelfTinyIDSource self_tiny_id);
  MessageSearchCodec(const MessageSearchCodec&) = delete;
  MessageSearchCodec& operator=(const MessageSearchCodec&) = delete;
  ~MessageSearchCodec();

  // The time a search cursor names: its decimal number when it is all
  // digits and fits; 0 (no cursor) otherwise.
  static uint64_t CursorTime(const std::string& cursor);
  // The end time of a request: the parameter's time position, or |now|
  // when it is 0; for a conversation search the search cursor instead when
  // it is a decimal number that is not 0 and is earlier.
  static uint64_t RequestEndTime(const im::MessageSearchParam& param, uint64_t now);

  // The request of |param| (checked and trimmed) with the tiny IDs found
  // for the C2C peer and the senders, and the continuation cookie; |now|
  // is the current server time in seconds.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeRequest(const im::MessageSearchParam& param,
                                                                      uint64_t peer_tiny_id,
                                                                      const std::vector<uint64_t>& sender_tiny_ids,
                                                                      const std::string& cookie, uint64_t now);

  // An unparsable body: 6001 "decode response failed"; an error entry with
  // a code that is not 0: that code and its message; otherwise 0, "OK" and
  // the fields. An entry that names neither a valid C2C peer (tiny ID above
  // 9999 and a user ID) nor a group is skipped with its messages; a message
  // that does not parse is skipped; entries and messages beyond the caps are
  // dropped.
  CloudSearchAnswer DecodeResponse(const im::basic::NQCopyOnWriteBuffer& body) const;

 private:
  MessageEncoder encoder_;
};

#endif  // NEROVA_CORE_MESSAGE_SEARCH_MESSAGE_SEARCH_CODEC_H_
