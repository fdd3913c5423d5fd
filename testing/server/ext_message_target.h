// ExtMessageTarget: what the extension and reaction commands of the test
// service share: the message key as those commands write it (C2C: 1 sender
// tiny ID, 2 receiver tiny ID, 3 sequence, 4 random, 5 server time, 6 client
// time; group: 1 group ID, 2 topic ID, 3 sender tiny ID, 4 sequence,
// 5 random, 6 client time, 7 server time), the lookup of the message it
// names as the requesting user may see it, and the push of a change
// notification to everyone who sees that message.
//
// Stateless helpers over the service's users and message store; callable
// from any thread.
#ifndef NEROVA_TESTING_SERVER_EXT_MESSAGE_TARGET_H_
#define NEROVA_TESTING_SERVER_EXT_MESSAGE_TARGET_H_

#include <cstdint>
#include <string>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessagePushService;
class MessageService;
class TestService;

struct ExtWireKey {
  bool group = false;
  uint64_t sender_tiny_id = 0;
  uint64_t receiver_tiny_id = 0;
  // The group, or the topic when there is one.
  std::string group_id;
  std::string community_id;
  uint32_t sequence = 0;
  uint32_t random = 0;
  uint32_t server_time = 0;
  uint32_t client_time = 0;

  // One name per message: the store of its extensions and reactions.
  std::string Identity() const;
};

class ExtMessageTarget {
 public:
  static ExtWireKey ReadC2CKey(const PbWireReader& c2c);
  static ExtWireKey ReadGroupKey(const PbWireReader& group);
  // The key of |parent|'s field |c2c_field| or |group_field|; false when
  // neither is there.
  static bool ReadKey(const PbWireReader& parent, uint32_t c2c_field, uint32_t group_field, ExtWireKey* key);
  // The key written back as the client wrote it, under its field.
  static void WriteKey(PbWireWriter* parent, uint32_t c2c_field, uint32_t group_field, const ExtWireKey& key);

  // The message |key| names if |user_id| may see it (sender or receiver of
  // a C2C message, member of the group); false otherwise.
  static bool Find(MessageService* messages, TestService* service, const std::string& user_id,
                   const ExtWireKey& key, TestMessage* message);

  // Pushes a notify of |sub_type| carrying |content| (the notify body) to
  // everyone who sees the message but the requesting connection: the C2C
  // peer and the requester's other devices, or every group member.
  static void Push(MessagePushService* pushes, MessageService* messages, TestService* service,
                   const std::string& user_id, uint64_t connection_id, const TestMessage& message, uint32_t sub_type,
                   const std::string& content, uint32_t counter);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_EXT_MESSAGE_TARGET_H_
