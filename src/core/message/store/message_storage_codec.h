// MessageStorageCodec: the protocol-buffer blobs of the message table: the
// "content" blob of a stored message (everything a message holds beyond the
// key, time, status and flag columns) and the three side blobs of the
// read-receipt, extension and reaction features ("read_members",
// "extension_content", "reaction_content").
//
//   content: 1 elements (MessageContentCodec), 2 local number, 3 local text,
//     4 sender profile, 5 sender member record, 6 offline push, 7 mentions,
//     8 cloud custom data, 10 group type, 11 continuous, 12 xchatroom,
//     13 forward, 14 version, 15 revoker, 16 risk type
//   read_members: 1 read {1 tiny ID, 2 user ID}, 2 unread (same)
//   extension_content: 1 {1 key, 2 value, 3 sequence}
//   reaction_content: 1 {1 reaction ID, 2 user IDs, 3 total user count}
//
// No state; each user creates one where it needs it. Runs on the calling
// thread. Failures are logged at error level ("invalid byte_size:%u",
// "encode buffer failed", "decode buffer failed").
#ifndef NEROVA_CORE_MESSAGE_STORE_MESSAGE_STORAGE_CODEC_H_
#define NEROVA_CORE_MESSAGE_STORE_MESSAGE_STORAGE_CODEC_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/message/message.h"

class MessageStorageCodec {
 public:
  // The largest content blob Encode writes. It is above the largest packet
  // the long connection takes in (3 MiB) and so above every message that
  // can be sent (a request is at most 1 MiB) or received: a message the
  // server accepted is always kept whole, never left out of the table.
  // Rows are read back whatever their size.
  static constexpr uint32_t kMaxBlobSize = 4 * 1024 * 1024;
  // Side blobs above this size are logged ("invalid byte_size:%u") and
  // written all the same.
  static constexpr uint32_t kSideBlobLogSize = 102400;
  // The most entries a side blob reads back.
  static constexpr uint32_t kMaxSideEntries = 100000;

  // (tiny ID, user ID) of one group member.
  using ReadMember = std::pair<uint64_t, std::string>;
  using ReadMemberList = std::vector<ReadMember>;

  MessageStorageCodec();
  MessageStorageCodec(const MessageStorageCodec&) = delete;
  MessageStorageCodec& operator=(const MessageStorageCodec&) = delete;
  ~MessageStorageCodec();

  // The content blob of |message| into |out|. False, |out| untouched, for a
  // null message, a blob of 0 or more than kMaxBlobSize bytes, or a failed
  // write: the caller must not store an empty or cut blob then. May complete
  // the file names of media elements and the lists of group tips in
  // |message| itself.
  bool Encode(im::Message* message, std::vector<uint8_t>* out) const;
  // Reads a content blob into |message| (elements appended). False, the
  // message untouched, when |buffer| is empty or does not parse.
  bool Decode(const std::vector<uint8_t>& buffer, im::Message* message) const;
  bool Decode(const uint8_t* data, size_t size, im::Message* message) const;

  // Both lists empty give an empty buffer. A blob above kSideBlobLogSize is
  // logged and still written: these blobs are the server's lists.
  void EncodeGroupMessageReadMembers(const ReadMemberList& read, const ReadMemberList& unread,
                                     std::vector<uint8_t>* out) const;
  // Appends; an empty buffer does nothing; a damaged one is logged and
  // changes nothing.
  void DecodeGroupMessageReadMembers(const std::vector<uint8_t>& buffer, ReadMemberList* read,
                                     ReadMemberList* unread) const;
  // An empty list gives an empty buffer.
  void EncodeMessageExtensions(const std::vector<im::MessageExtensionItem>& items, std::vector<uint8_t>* out) const;
  void DecodeMessageExtensions(const std::vector<uint8_t>& buffer, std::vector<im::MessageExtensionItem>* items) const;
  // An empty list gives an empty buffer (logged: there is nothing to keep).
  void EncodeMessageReactions(const std::vector<im::MessageReactionItem>& items, std::vector<uint8_t>* out) const;
  // Keeps at most |user_limit| user IDs per reaction (the first ones);
  // total_user_count is always the stored one.
  void DecodeMessageReactions(const std::vector<uint8_t>& buffer, uint32_t user_limit,
                              std::vector<im::MessageReactionItem>* items) const;
};

#endif  // NEROVA_CORE_MESSAGE_STORE_MESSAGE_STORAGE_CODEC_H_
