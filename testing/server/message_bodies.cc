/*
 * Translates between TestMessage and the protobuf bytes exchanged with a client: pushes, sync,
 * cloud and group history, and send answers. WholeMessage nests head, routing and options in an
 * envelope beside the body, and the pushes and history answers embed its bytes; ReadSentMessage
 * takes the same layout apart, so a field number changed in one must change in the other. The
 * readers return false when bytes do not parse or a required layer is missing, and write their
 * outputs only after those checks, so a failed read leaves the caller's objects untouched. Each
 * call works from its arguments alone.
 */
#include "testing/server/message_bodies.h"

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"

namespace nerova::testing {

namespace {

constexpr char kTopicSeparator[] = "@TOPIC#_";

// The sequence is cut to its low 32 bits. A group message carries it twice, in fields 3 and 8;
// ReadSentMessage takes it from field 3.
PbWireWriter Head(const TestMessage& m) {
  PbWireWriter head;
  head.Varint(1, m.kind);
  head.Varint(2, m.sub_type);
  head.Varint(3, static_cast<uint32_t>(m.sequence));
  head.Varint(4, m.random);
  head.Varint(5, m.server_time);
  head.Varint(6, m.client_time);
  if (m.is_group()) head.Varint(8, static_cast<uint32_t>(m.sequence));
  return head;
}

// Field 1 holds the app data, nested one level deeper under field 3. After it comes exactly one
// route: field 2 for a one-to-one message, field 4 for a group. The two routes number their fields
// differently, so the face URL is 15 in one and 11 in the other.
PbWireWriter Routing(const TestMessage& m) {
  PbWireWriter info;
  info.Varint(1, 1023);
  info.Varint(2, m.qul_app_id);
  if (m.platform != 0) info.Varint(3, m.platform);
  info.Varint(5, m.sdk_app_id);
  info.Varint(6, m.qul_app_id);
  PbWireWriter info_holder;
  info_holder.Message(3, info);

  PbWireWriter routing;
  routing.Message(1, info_holder);
  PbWireWriter route;
  if (!m.is_group()) {
    route.Varint(1, m.sender_tiny_id);
    route.Varint(2, m.receiver_tiny_id);
    route.Int32(5, 5);
    route.Int32(6, 5);
    route.Bytes(15, m.face_url);
    route.Bytes(16, m.sender_user_id);
    route.Bytes(17, m.receiver_user_id);
    routing.Message(2, route);
    return routing;
  }
  const size_t topic = m.group_id.find(kTopicSeparator);
  route.Varint(1, m.sender_tiny_id);
  route.Int32(3, 5);
  if (!m.nick_name.empty()) route.Bytes(5, m.nick_name);
  route.Bytes(11, m.face_url);
  // A topic's ID starts with its group's ID. For "G1@TOPIC#_7" the separator is found at 2, so
  // this field gets "G1", while the whole string goes into field 23 below. Without a separator the
  // group ID is written as it is.
  route.Bytes(12, topic == std::string::npos ? m.group_id : m.group_id.substr(0, topic));
  route.Bytes(15, m.sender_user_id);
  if (!m.group_type.empty()) route.Bytes(17, m.group_type);
  if (topic != std::string::npos) {
    route.Varint(20, 2);
    route.Bytes(23, m.group_id);
  }
  routing.Message(4, route);
  return routing;
}

PbWireWriter Options(const TestMessage& m) {
  PbWireWriter options;
  // The mark is a field that is present with value 0, so it must be left out for an ordinary
  // message; ReadSentMessage tests both presence and value.
  if (m.online_only) options.Varint(2, 0);
  // Deleted gives 1 and revoked gives 2. Any other state leaves field 5 out.
  if (m.state == TestMessage::kStateDeleted) options.Varint(5, 1);
  if (m.state == TestMessage::kStateRevoked) options.Varint(5, 2);
  options.Varint(10, m.priority);
  options.Bytes(11, m.sender_user_id);
  options.Bytes(12, m.nick_name);
  // Each mention becomes its own field 22, in list order. One that addresses everybody carries
  // just the mark and no tiny ID; one for a single user carries the ID and a mark of 0.
  for (const TestMention& mention : m.mentions) {
    PbWireWriter entry;
    if (mention.at_all) {
      entry.Varint(2, 1);
    } else {
      entry.Varint(1, mention.tiny_id);
      entry.Varint(2, 0);
    }
    options.Message(22, entry);
  }
  PbWireWriter flags;
  flags.Varint(1, m.excluded_from_unread_count ? 1 : 0);
  flags.Varint(2, m.excluded_from_last_message ? 1 : 0);
  flags.Varint(4, m.excluded_from_content_moderation ? 1 : 0);
  options.Message(24, flags);
  options.Varint(25, m.modified ? 1 : 0);
  if (!m.is_group()) options.Varint(26, m.need_read_receipt ? 1 : 0);
  options.Varint(29, m.support_extension ? 1 : 0);
  // The tiny ID decides whether the block is written: a revoker user ID or reason set without it
  // does not reach the client.
  if (m.revoker_tiny_id != 0) {
    PbWireWriter revoker;
    revoker.Varint(1, m.revoker_tiny_id);
    revoker.Bytes(2, m.revoker_user_id);
    revoker.Bytes(3, m.revoke_reason);
    options.Message(30, revoker);
  }
  options.Varint(31, m.is_forward ? 1 : 0);
  return options;
}

// Field 1 of every answer built here, whether it reports success or an error.
PbWireWriter ResultHead(uint32_t code, const std::string& error) {
  PbWireWriter head;
  head.Varint(1, code);
  head.Bytes(2, error);
  return head;
}

// Fields 2 to 4, common to both kinds of push, so that a single and a multiple push differ just in
// how many messages field 1 repeats.
void PushTail(PbWireWriter* push, const std::string& session_data, uint32_t flag, bool no_need_ack) {
  push->Bytes(2, session_data);
  push->Varint(3, flag);
  push->Varint(4, no_need_ack ? 1 : 0);
}

// Big-endian, so the bytes 00 00 01 02 give 258. There is no bounds check: the caller must make
// sure that four bytes follow the offset.
uint32_t ReadU32(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  // The cast to uint8_t matters where char is signed: a byte of 0x80 or above would otherwise be
  // sign-extended and set all the higher bits of the value.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
  return value;
}

}  // namespace

std::string MessageBodies::WholeMessage(const TestMessage& message) {
  PbWireWriter envelope;
  envelope.Message(1, Head(message));
  envelope.Message(2, Routing(message));
  envelope.Message(4, Options(message));
  PbWireWriter whole;
  whole.Message(1, envelope);
  // The body is already serialized, for example by TextBody or SystemBody, and is copied as it
  // stands.
  if (!message.body.empty()) whole.Bytes(2, message.body);
  return whole.Take();
}

// The envelope and its head are required; routing and options may be missing, and their members
// then keep the defaults of TestMessage. The result is built in a local object that replaces the
// caller's as a whole, so nothing set there earlier survives. Server time, receiver user ID, group
// type, state and revoker are not taken from the bytes.
bool MessageBodies::ReadSentMessage(std::string_view whole, TestMessage* message) {
  PbWireReader reader;
  if (!reader.Parse(whole)) return false;
  std::optional<PbWireReader> envelope = reader.Message(1);
  if (!envelope) return false;
  std::optional<PbWireReader> head = envelope->Message(1);
  if (!head) return false;
  TestMessage m;
  m.kind = static_cast<uint32_t>(head->Number(1));
  m.sub_type = static_cast<uint32_t>(head->Number(2));
  m.sequence = static_cast<uint32_t>(head->Number(3));
  m.random = static_cast<uint32_t>(head->Number(4));
  m.client_time = static_cast<uint32_t>(head->Number(6));
  if (std::optional<PbWireReader> routing = envelope->Message(2)) {
    if (std::optional<PbWireReader> holder = routing->Message(1)) {
      if (std::optional<PbWireReader> info = holder->Message(3)) {
        m.qul_app_id = static_cast<uint32_t>(info->Number(2));
        m.platform = static_cast<uint32_t>(info->Number(3));
        m.sdk_app_id = static_cast<uint32_t>(info->Number(5));
      }
    }
    if (std::optional<PbWireReader> route = routing->Message(2)) {
      m.sender_tiny_id = route->Number(1);
      m.receiver_tiny_id = route->Number(2);
      m.face_url = route->Text(15);
    }
    // Read after the one-to-one route, so if both are present the sender and face URL of the group
    // route win.
    if (std::optional<PbWireReader> route = routing->Message(4)) {
      m.sender_tiny_id = route->Number(1);
      // A topic message has its full ID in field 23 and just the group's part in field 12, so
      // field 23 must be tried first or the topic would be lost.
      m.group_id = route->Has(23) ? route->Text(23) : route->Text(12);
      m.face_url = route->Text(11);
    }
  }
  if (std::optional<PbWireReader> options = envelope->Message(4)) {
    m.online_only = options->Has(2) && options->Number(2) == 0;
    m.priority = static_cast<uint32_t>(options->Number(10));
    m.sender_user_id = options->Text(11);
    m.nick_name = options->Text(12);
    for (const PbWireReader& entry : options->Messages(22)) {
      m.mentions.push_back(TestMention{entry.Number(1), entry.Number(2) != 0});
    }
    if (std::optional<PbWireReader> flags = options->Message(24)) {
      m.excluded_from_unread_count = flags->Number(1) == 1;
      m.excluded_from_last_message = flags->Number(2) == 1;
      m.excluded_from_content_moderation = flags->Number(4) == 1;
    }
    m.modified = options->Number(25) == 1;
    m.need_read_receipt = options->Number(26) == 1;
    m.support_extension = options->Number(29) == 1;
    m.is_forward = options->Number(31) == 1;
  }
  // This sub type makes a message online-only whatever its options say. It has to follow the
  // options block, which assigns online_only and would overwrite it.
  if (m.sub_type == 94) m.online_only = true;
  // Kept as undecoded bytes, the form in which WholeMessage writes it back.
  m.body = reader.Text(2);
  *message = std::move(m);
  return true;
}

// Wraps the text in four layers, from the outside in: fields 1, 2, 1 and 1. The result can serve
// as TestMessage::body.
std::string MessageBodies::TextBody(const std::string& text) {
  PbWireWriter content;
  content.Bytes(1, text);
  PbWireWriter entry;
  entry.Message(1, content);
  PbWireWriter rich;
  rich.Message(2, entry);
  PbWireWriter body;
  body.Message(1, rich);
  return body.Take();
}

// Uses field 2 of the body, where TextBody uses field 1, which keeps the two kinds apart.
std::string MessageBodies::SystemBody(const std::string& content) {
  PbWireWriter body;
  body.Bytes(2, content);
  return body.Take();
}

std::string MessageBodies::MessagePush(const TestMessage& message, const std::string& session_data, uint32_t flag,
                                       bool no_need_ack) {
  PbWireWriter push;
  push.Bytes(1, WholeMessage(message));
  PushTail(&push, session_data, flag, no_need_ack);
  return push.Take();
}

// Repeats field 1 once per message, in the order given. An empty list still yields a valid push
// that holds just the tail.
std::string MessageBodies::MultiMessagePush(const std::vector<TestMessage>& messages,
                                            const std::string& session_data, uint32_t flag, bool no_need_ack) {
  PbWireWriter push;
  for (const TestMessage& message : messages) push.Bytes(1, WholeMessage(message));
  PushTail(&push, session_data, flag, no_need_ack);
  return push.Take();
}

// Only unparsable bytes are refused. The flag is signed: protobuf sends a negative int32 as a
// 64-bit varint, and the cast to int32_t brings the negative value back.
bool MessageBodies::ReadSyncRequest(std::string_view body, std::string* cookie, int32_t* flag, uint32_t* mode) {
  PbWireReader reader;
  if (!reader.Parse(body)) return false;
  *cookie = reader.Text(1);
  *flag = static_cast<int32_t>(reader.Number(2));
  *mode = static_cast<uint32_t>(reader.Number(4));
  return true;
}

std::string MessageBodies::SyncAnswer(uint32_t code, const std::string& error, const std::string& cookie,
                                      int32_t flag, const std::vector<TestSyncPeer>& peers) {
  PbWireWriter answer;
  answer.Message(1, ResultHead(code, error));
  answer.Bytes(2, cookie);
  answer.Int32(3, flag);
  // Nothing is derived from the messages: the caller must set the last position and both counts to
  // agree with the ones it lists.
  for (const TestSyncPeer& peer : peers) {
    PbWireWriter item;
    item.Varint(1, peer.read_timestamp);
    item.Varint(2, peer.tiny_id);
    for (const TestMessage& message : peer.messages) item.Bytes(3, WholeMessage(message));
    // These are serialized already and go in unchanged, after the messages built here.
    for (const std::string& whole : peer.whole_messages) item.Bytes(3, whole);
    PbWireWriter position;
    position.Varint(1, peer.last_server_time);
    position.Varint(2, peer.last_sequence);
    position.Varint(3, peer.last_random);
    item.Message(5, position);
    item.Varint(6, peer.abstract_count);
    item.Varint(7, peer.unread_count);
    answer.Message(4, item);
  }
  return answer.Take();
}

// The page request is not plain protobuf throughout: fields 1, 2 and 2 lead to a binary frame of
// two 4-byte lengths, a header and a request, the layout that Frame writes. Header and request are
// then parsed separately. Missing route, page or range parts are accepted and leave their
// defaults.
bool MessageBodies::ReadCloudRequest(std::string_view body, TestCloudRequest* request) {
  PbWireReader reader;
  if (!reader.Parse(body)) return false;
  std::optional<PbWireReader> outer = reader.Message(1);
  std::optional<PbWireReader> inner = outer ? outer->Message(2) : std::nullopt;
  if (!inner) return false;
  const std::string frame = inner->Text(2);
  // Both lengths must be there before ReadU32 touches them.
  if (frame.size() < 8) return false;
  // Held in 64 bits so that the sum below cannot wrap. In 32 bits, lengths of 0xFFFFFFFF and 1
  // plus 8 would come to 8 and match an empty frame.
  const uint64_t header_size = ReadU32(frame, 0);
  const uint64_t request_size = ReadU32(frame, 4);
  // The lengths must account for the frame exactly, so both cut-off frames and trailing bytes are
  // refused. A header of 5 bytes and a request of 7 need 20 bytes, with the request starting at
  // 13.
  if (8 + header_size + request_size != frame.size()) return false;
  PbWireReader header;
  PbWireReader page_request;
  if (!header.Parse(std::string_view(frame).substr(8, header_size)) ||
      !page_request.Parse(std::string_view(frame).substr(8 + header_size, request_size))) {
    return false;
  }
  TestCloudRequest out;
  if (std::optional<PbWireReader> route = header.Message(2)) {
    out.self_tiny_id = route->Number(1);
    out.peer_tiny_id = route->Number(2);
    out.sdk_app_id = static_cast<uint32_t>(route->Number(3));
  }
  if (std::optional<PbWireReader> page = page_request.Message(2)) {
    out.count = static_cast<uint32_t>(page->Number(2));
    if (std::optional<PbWireReader> position = page->Message(3)) {
      // Tells a request without a position from one whose position is all zeros.
      out.has_position = true;
      out.position_time = static_cast<uint32_t>(position->Number(1));
      out.position_sequence = static_cast<uint32_t>(position->Number(2));
      out.position_random = static_cast<uint32_t>(position->Number(3));
    }
  }
  if (std::optional<PbWireReader> holder = page_request.Message(3)) {
    if (std::optional<PbWireReader> range = holder->Message(1)) {
      out.direction = static_cast<int32_t>(range->Number(1));
      out.first_time = static_cast<uint32_t>(range->Number(2));
      out.second_time = static_cast<uint32_t>(range->Number(3));
    }
  }
  *request = out;
  return true;
}

// Builds successful answers only: the result code is fixed at 0. The messages travel inside a
// frame in field 2, as in the request, and each is paired with its state and whether the peer has
// read it.
std::string MessageBodies::CloudAnswer(bool complete, const std::vector<TestMessage>& messages) {
  PbWireWriter result;
  result.Varint(7, 0);
  result.Bytes(8, "");
  PbWireWriter header;
  header.Message(1, result);

  PbWireWriter state;
  state.Varint(1, complete ? 1 : 0);
  PbWireWriter list;
  for (const TestMessage& message : messages) {
    PbWireWriter item_state;
    item_state.Varint(8, message.state);
    PbWireWriter item;
    item.Message(1, item_state);
    item.Bytes(3, WholeMessage(message));
    item.Varint(4, message.peer_read ? 1 : 0);
    list.Message(1, item);
  }
  PbWireWriter response;
  response.Message(1, state);
  response.Message(2, list);

  PbWireWriter answer;
  answer.Message(1, ResultHead(0, ""));
  answer.Bytes(2, Frame(header.bytes(), response.bytes()));
  return answer.Take();
}

// Puts both lengths first, most significant byte first, so a header of 5 bytes starts the frame
// with 00 00 00 05. Each size is cut to 32 bits and must fit in them.
std::string MessageBodies::Frame(const std::string& header, const std::string& response) {
  std::string frame;
  for (uint32_t length : {static_cast<uint32_t>(header.size()), static_cast<uint32_t>(response.size())}) {
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(length >> shift));
  }
  return frame + header + response;
}

bool MessageBodies::ReadGroupRequest(std::string_view body, TestGroupRequest* request) {
  PbWireReader reader;
  if (!reader.Parse(body)) return false;
  TestGroupRequest out;
  // Field 12, when present, takes the place of the ID in field 1.
  out.group_id = reader.Has(12) ? reader.Text(12) : reader.Text(1);
  out.kind = static_cast<uint32_t>(reader.Number(5));
  out.last_sequence = reader.Number(2);
  out.count = reader.Number(3);
  out.end_time = static_cast<uint32_t>(reader.Number(4));
  out.begin_time = static_cast<uint32_t>(reader.Number(8));
  out.newer = reader.Number(9) == 1;
  out.from_time = static_cast<uint32_t>(reader.Number(10));
  out.from_sequence = reader.Number(11);
  // Collects all the values of a repeated field, where the lines above read single ones.
  out.sequences = reader.Numbers(13);
  *request = std::move(out);
  return true;
}

// Messages and invisible sequences keep the caller's order. The completion flag, last sequence and
// last time are sent as passed, not worked out from the messages, so the caller must keep them
// consistent.
std::string MessageBodies::GroupAnswer(uint32_t code, const std::string& error,
                                       const std::vector<TestMessage>& messages, uint32_t complete_flag,
                                       uint64_t last_sequence, uint32_t last_time,
                                       const std::vector<uint32_t>& invisible) {
  PbWireWriter answer;
  answer.Message(1, ResultHead(code, error));
  for (const TestMessage& message : messages) answer.Bytes(2, WholeMessage(message));
  answer.Varint(3, complete_flag);
  answer.Varint(5, last_sequence);
  answer.Varint(6, last_time);
  for (uint32_t sequence : invisible) answer.Varint(7, sequence);
  return answer.Take();
}

// Reports a server time but no sequence, unlike the group answer, and has the time in field 5
// rather than 3.
std::string MessageBodies::C2CSendAnswer(uint32_t code, const std::string& error, uint32_t server_time) {
  PbWireWriter answer;
  answer.Message(1, ResultHead(code, error));
  answer.Varint(5, server_time);
  return answer.Take();
}

std::string MessageBodies::GroupSendAnswer(uint32_t code, const std::string& error, uint32_t sequence,
                                           uint32_t server_time, const std::vector<uint64_t>& rejected,
                                           uint32_t read_receipt_code) {
  PbWireWriter answer;
  answer.Message(1, ResultHead(code, error));
  answer.Varint(2, sequence);
  answer.Varint(3, server_time);
  // One field 4 per rejected member; an empty list writes none.
  for (uint64_t tiny_id : rejected) answer.Varint(4, tiny_id);
  answer.Varint(5, read_receipt_code);
  return answer.Take();
}

}  // namespace nerova::testing
