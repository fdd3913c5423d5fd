// TestMessage: one message as the test service keeps it: the envelope
// fields it writes into the whole-message form and the body as raw bytes
// (the body travels unchanged between sender and receivers). A plain value.
#ifndef NEROVA_TESTING_SERVER_TEST_MESSAGE_H_
#define NEROVA_TESTING_SERVER_TEST_MESSAGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace nerova::testing {

struct TestMention {
  uint64_t tiny_id = 0;
  bool at_all = false;
};

// The fields by which "im_open_msg.msg_remove" names a message.
struct TestMessageKey {
  uint64_t sender_tiny_id = 0;
  uint64_t receiver_tiny_id = 0;
  uint32_t sequence = 0;
  uint32_t random = 0;
  std::string group_id;
};

struct TestMessage {
  static constexpr uint32_t kKindC2C = 561;
  static constexpr uint32_t kKindGroup = 564;
  // Cloud item states.
  static constexpr uint32_t kStateDeleted = 4;
  static constexpr uint32_t kStateRevoked = 8;

  bool is_group() const { return kind == kKindGroup; }

  // Head.
  uint32_t kind = kKindC2C;
  uint32_t sub_type = 6;
  // C2C: the sender's own counter; group: the group's sequence.
  uint64_t sequence = 0;
  uint32_t random = 0;
  uint32_t server_time = 0;
  uint32_t client_time = 0;

  // Client information.
  uint32_t qul_app_id = 0;
  uint32_t sdk_app_id = 0;
  // 0: left out.
  uint32_t platform = 0;

  // Route.
  uint64_t sender_tiny_id = 0;
  std::string sender_user_id;
  uint64_t receiver_tiny_id = 0;
  std::string receiver_user_id;
  std::string face_url;
  std::string nick_name;
  // A group ID, or a topic ID (written as its community ID and the topic).
  std::string group_id;
  std::string group_type;

  // Options.
  bool online_only = false;
  uint32_t priority = 2;
  bool is_forward = false;
  std::vector<TestMention> mentions;
  bool excluded_from_unread_count = false;
  bool excluded_from_last_message = false;
  bool excluded_from_content_moderation = false;
  bool modified = false;
  bool need_read_receipt = false;
  bool support_extension = false;

  // Cloud item: 0, or kStateDeleted / kStateRevoked; the peer has read it.
  uint32_t state = 0;
  bool peer_read = false;

  // Who revoked the message (state kStateRevoked), or who a revoke notify
  // names as the revoker; 0: none (options field 30 left out).
  uint64_t revoker_tiny_id = 0;
  std::string revoker_user_id;
  std::string revoke_reason;

  // Body bytes (rich text, cloud custom data, version).
  std::string body;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_MESSAGE_H_
