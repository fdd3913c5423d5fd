// MessageEncoder: the server's whole-message form, the one protocol-buffer
// shape in which every message travels (sent, pushed, synchronised, fetched
// from the cloud, carried inside a merged message, found by a search, or the
// last message of a conversation), turned to and from im::Message.
//
//   whole message: 1 envelope {1 head, 2 routing, 4 options}, 2 body
//
// The envelope is written and read here; the body (content elements, cloud
// custom data, version, system content) by MessageBodyCodec. Without state
// apart from where it learns the logged-in user's tiny ID; each codec that
// needs it owns one and calls it on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_WIRE_MESSAGE_ENCODER_H_
#define NEROVA_CORE_MESSAGE_WIRE_MESSAGE_ENCODER_H_

#include <cstdint>
#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/message/message.h"

class MessageEncoder {
 public:
  // Kinds of message in head field 1.
  static constexpr uint32_t kKindC2C = 561;
  static constexpr uint32_t kKindGroup = 564;
  // A message of the user's own other device ("multiple synchronize").
  static constexpr uint32_t kKindMultipleSync = 565;
  // Head sub-types the envelope writes and reads.
  static constexpr uint32_t kSubTypeOrdinary = 6;
  static constexpr uint32_t kSubTypeOnlineOnlyGroup = 94;
  // The most content elements one body yields; entries beyond are dropped.
  static constexpr uint32_t kMaxElements = 1000;

  // Where the decoder learns who the logged-in user is (is_message_sender).
  using SelfTinyIDSource = uint64_t (*)();

  // Reads the self tiny ID from the current login (GetSelfTinyID).
  MessageEncoder();
  // A test or a benchmark names the user itself.
  explicit MessageEncoder(SelfTinyIDSource self_tiny_id);
  MessageEncoder(const MessageEncoder&) = delete;
  MessageEncoder& operator=(const MessageEncoder&) = delete;
  ~MessageEncoder();

  // Adds field 1 (envelope) and field 2 (body) of |message| to |writer|.
  // |full_form| (the relay of merged messages) also writes the server time,
  // the group sequence and the user IDs of the route, and leaves the
  // offline push information out; the send form is |full_form| false.
  // Completes an empty file name of image, sound and video elements from
  // their local paths. False, with nothing added, for a null writer and for
  // a message type other than 1 or 2 (logged "encode message failed,
  // invalid message_type:%d"): the caller must not send the request then.
  bool EncodeWholeMessage(PbFieldWriter* writer, im::Message& message, bool full_form) const;

  // A new message from one whole message; null only when |reader| is null.
  // Absent fields read as 0 or empty, malformed sub-messages as absent.
  std::shared_ptr<im::Message> DecodeWholeMessage(PbFieldReader* reader) const;

  // The body alone (fields 1 rich text, 4 cloud custom data, 5 version).
  void EncodeMessageBody(PbFieldWriter* writer, im::Message& message) const;
  // Replaces the message's elements with the body's and sets its system
  // content, cloud custom data and version. A null reader only empties the
  // element list.
  void DecodeMessageBody(PbFieldReader* reader, im::Message* message) const;

  // Reads a message as a modify answer or notify carries it (whole-message
  // form) into |message|: its content (elements, cloud custom data,
  // version) and its modified flag (a set flag stays set); the identity of
  // |message| stays. False, with |message| untouched, for a null reader or
  // a message that names another sender than |message| (both known).
  bool DecodeModifiedMessage(PbFieldReader* reader, im::Message* message) const;

 private:
  void DecodeHead(PbFieldReader* envelope, im::Message* message) const;
  void DecodeRouting(PbFieldReader* routing, uint32_t kind, im::Message* message) const;
  void DecodeOptions(PbFieldReader* options, im::Message* message) const;

  SelfTinyIDSource self_tiny_id_;
};

#endif  // NEROVA_CORE_MESSAGE_WIRE_MESSAGE_ENCODER_H_
