// MessageBodies: the message bodies the test service writes and reads,
// built with its own wire writer and reader (pb_wire_writer.h,
// pb_wire_reader.h), apart from the client's codecs:
//
//   whole message (as the service delivers it): 1 envelope {1 head {1 kind,
//     2 sub-type, 3 sequence, 4 random, 5 server time, 6 client time,
//     8 group sequence}, 2 routing {1 {3 client information}, 2 C2C route
//     or 4 group route}, 4 options}, 2 body
//   msg_sync answer, c2cramble answer and its frame, group_msg_get answer,
//   send answers, the two message pushes
//
// Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_MESSAGE_BODIES_H_
#define NEROVA_TESTING_SERVER_MESSAGE_BODIES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/server/test_message.h"

namespace nerova::testing {

// One peer of a msg_sync page.
struct TestSyncPeer {
  uint64_t tiny_id = 0;
  uint32_t read_timestamp = 0;
  uint32_t unread_count = 0;
  uint32_t last_server_time = 0;
  uint32_t last_sequence = 0;
  uint32_t last_random = 0;
  uint32_t abstract_count = 0;
  std::vector<TestMessage> messages;
  // Messages already in their whole form (WholeMessage), written after
  // |messages|: the service encodes a page straight from its store.
  std::vector<std::string> whole_messages;
};

// What a c2cramble request asks for.
struct TestCloudRequest {
  uint64_t self_tiny_id = 0;
  uint64_t peer_tiny_id = 0;
  uint32_t sdk_app_id = 0;
  uint32_t count = 0;
  bool has_position = false;
  uint32_t position_time = 0;
  uint32_t position_sequence = 0;
  uint32_t position_random = 0;
  int32_t direction = 0;
  uint32_t first_time = 0;
  uint32_t second_time = 0;
};

// What a group_msg_get request asks for.
struct TestGroupRequest {
  std::string group_id;  // the topic ID for a topic
  uint32_t kind = 0;
  uint64_t last_sequence = 0;
  uint64_t count = 0;
  uint32_t begin_time = 0;
  uint32_t end_time = 0;
  bool newer = false;
  uint32_t from_time = 0;
  uint64_t from_sequence = 0;
  std::vector<uint64_t> sequences;
};

class MessageBodies {
 public:
  MessageBodies() = delete;

  // The whole message as the service delivers it (the full form: server
  // time, group sequence and user IDs included; no offline push).
  static std::string WholeMessage(const TestMessage& message);
  // A message sent by a client in the send form (head, routing, options,
  // body); false when it does not parse or has no head.
  static bool ReadSentMessage(std::string_view whole, TestMessage* message);
  // A body with one text element.
  static std::string TextBody(const std::string& text);
  // A body whose field 2 holds the system content of a notice.
  static std::string SystemBody(const std::string& content);

  // "im_open_push.msg_push" and "im_open_push.multi_msg_push".
  static std::string MessagePush(const TestMessage& message, const std::string& session_data, uint32_t flag,
                                 bool no_need_ack);
  static std::string MultiMessagePush(const std::vector<TestMessage>& messages, const std::string& session_data,
                                      uint32_t flag, bool no_need_ack);

  // msg_sync: reads the cookie and flag of a request (false when it does
  // not parse) and writes a page.
  static bool ReadSyncRequest(std::string_view body, std::string* cookie, int32_t* flag, uint32_t* mode);
  static std::string SyncAnswer(uint32_t code, const std::string& error, const std::string& cookie, int32_t flag,
                                const std::vector<TestSyncPeer>& peers);

  // c2cramble: false when the body or its frame does not read.
  static bool ReadCloudRequest(std::string_view body, TestCloudRequest* request);
  // The framed answer of |messages| in order.
  static std::string CloudAnswer(bool complete, const std::vector<TestMessage>& messages);
  // The frame: u32 header length, u32 response length, header, response.
  static std::string Frame(const std::string& header, const std::string& response);

  // group_msg_get.
  static bool ReadGroupRequest(std::string_view body, TestGroupRequest* request);
  static std::string GroupAnswer(uint32_t code, const std::string& error, const std::vector<TestMessage>& messages,
                                 uint32_t complete_flag, uint64_t last_sequence, uint32_t last_time,
                                 const std::vector<uint32_t>& invisible);

  // Send answers.
  static std::string C2CSendAnswer(uint32_t code, const std::string& error, uint32_t server_time);
  static std::string GroupSendAnswer(uint32_t code, const std::string& error, uint32_t sequence,
                                     uint32_t server_time, const std::vector<uint64_t>& rejected,
                                     uint32_t read_receipt_code);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MESSAGE_BODIES_H_
