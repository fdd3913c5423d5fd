// The message wire codec against libprotobuf-lite generated classes for the
// same fields: encoding and decoding one whole message (a C2C text message
// and a group image message), and a C2C synchronisation page of 100
// messages. Both sides go between the bytes and im::Message: the peer
// parses into its generated classes and copies the fields the codec reads
// into the message (and the other way round for encoding), so each side
// does the whole job. Ratios are printed at the end (goal: within 1.5x).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/time/time_util.h"
#include "core/message/codec/c2c_message_synchronize_codec.h"
#include "core/message/wire/message_body_codec.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "core/storage/config/system_config.h"
#include "message_wire.pb.h"

namespace {

namespace pb = nerova::bench::wire;

// The own id in this benchmark: receiver of the messages built here and the value SelfTinyID
// returns. The senders are 20000 to 20004, so PeerDecode finds is_message_sender false for them.
constexpr uint64_t kSelf = 10001;
constexpr int kPageMessages = 100;
// 100 messages over 5 peers make 20 for each. Keep the division exact: the page encoders write
// kPageMessages / kPagePeers as the unread count of each peer.
constexpr int kPagePeers = 5;

// Handed by address to each MessageEncoder and called directly by PeerDecode, so both sides take
// the own id from the same function.
uint64_t SelfTinyID() { return kSelf; }

// Builds a C2C message to the own user. The index shifts sequence, random and both times together:
// i = 7 gives sequence 1007, client time 1700000007 and server time 1700000008.
std::unique_ptr<im::Message> TextMessage(uint64_t peer, uint32_t i) {
  auto m = std::make_unique<im::Message>();
  m->message_type = 1;
  m->sender_user_id = "user_" + std::to_string(peer);
  m->sender_tiny_id = peer;
  m->receiver_user_id = "self_user";
  m->receiver_tiny_id = kSelf;
  m->sender_user_info.nick_name = "Nick Name";
  m->sender_user_info.face_url = "https://example.com/face/" + std::to_string(peer) + ".png";
  m->sequence = 1000 + i;
  m->random = 0x12345678 + i;
  m->client_time = 1700000000 + i;
  m->server_time = 1700000001 + i;
  m->cloud_custom_data = "{\"k\":1}";
  auto text = std::make_unique<im::TextElement>();
  text->content = "A message of an ordinary length, some forty-odd characters " + std::to_string(i);
  m->message_elements.push_back(std::move(text));
  return m;
}

// Starts from the text message and turns it into a group message, so it carries two elements, the
// text first and the image second. The encoders thus write two body entries for it.
std::unique_ptr<im::Message> ImageMessage() {
  auto m = TextMessage(20002, 1);
  m->message_type = 2;
  m->group_id = "@TGS#2ABCDEFGH";
  // One mention of a single user and one of everybody, so that both cases of the mention loop in
  // PeerEncode are taken.
  m->group_at_info_list.resize(2);
  m->group_at_info_list[0].tiny_id = 20003;
  m->group_at_info_list[1].is_at_all = true;
  auto image = std::make_unique<im::ImageElement>();
  image->format = 1;
  image->compress_type = 0;
  image->origin_image_uuid = "1400000001_20002_0123456789abcdef.jpg";
  image->origin_image_url = "https://cdn.example.com/origin/0123456789abcdef";
  image->thumb_image_url = "https://cdn.example.com/thumb/0123456789abcdef";
  image->large_image_url = "https://cdn.example.com/large/0123456789abcdef";
  image->origin_image_width = 3024;
  image->origin_image_height = 4032;
  image->origin_image_file_size = 2400000;
  image->extra_text = "IMG_0001.jpg";
  m->message_elements.push_back(std::move(image));
  return m;
}

// ---- The peer: generated classes and the same mapping ----

void PeerFillImage(const im::ImageElement& e, pb::Image* out) {
  out->set_origin_size(e.origin_image_file_size);
  out->set_format(static_cast<uint32_t>(e.format));
  out->set_origin_height(e.origin_image_height);
  out->set_origin_width(e.origin_image_width);
  out->set_uuid(e.origin_image_uuid);
  out->set_thumb_url(e.thumb_image_url);
  out->set_compress_type(static_cast<uint32_t>(e.compress_type));
  out->set_large_url(e.large_image_url);
  out->set_origin_url(e.origin_image_url);
  out->set_thumb_width(e.thumb_image_width);
  out->set_thumb_height(e.thumb_image_height);
  out->set_thumb_size(e.thumb_image_file_size);
  // The large image's size goes out in two fields with the same value; PeerImage reads back only
  // large_size, written below.
  out->set_large_size_old(e.large_image_file_size);
  out->set_file_name(e.extra_text);
  out->set_large_size(e.large_image_file_size);
  out->set_large_width(e.large_image_width);
  out->set_large_height(e.large_image_height);
}

// Fills the generated classes from the message, field by field. With full set it adds the server
// time, the group sequence and the user ids, which the decoders' input and the pages carry; the
// single-message encoding is timed without them.
void PeerEncode(const im::Message& m, bool full, pb::WholeMessage* out) {
  const bool c2c = m.message_type == 1;
  pb::Envelope* envelope = out->mutable_envelope();
  pb::Head* head = envelope->mutable_head();
  // Anything that is not C2C goes out as 564. PeerDecode maps back: 561 to type 1, 564 to type 2,
  // 565 to type 3.
  head->set_kind(c2c ? 561 : 564);
  // Sub type 94 marks an online-only message, but only outside C2C; an online-only C2C message
  // still gets 6 and is told apart by the store option below.
  head->set_sub_type(!c2c && m.IsOnlineOnly() ? 94 : 6);
  head->set_sequence(static_cast<uint32_t>(m.sequence));
  head->set_random(static_cast<uint32_t>(m.random));
  head->set_client_time(static_cast<uint32_t>(m.client_time));
  if (full) {
    head->set_server_time(static_cast<uint32_t>(m.server_time));
    // PeerDecode takes the sequence of a 564 message from this field and not from the plain
    // sequence, so a group message encoded without full would decode with sequence 0.
    if (!c2c) head->set_group_sequence(static_cast<uint32_t>(m.sequence));
  }
  // The configuration is read again for each message, so these lookups are part of the timed
  // encoding.
  SystemConfig* config = SystemConfig::GetInstance();
  pb::ClientInfo* info = envelope->mutable_routing()->mutable_client()->mutable_info();
  const uint32_t qul = config->GetQulAppID();
  info->set_constant(1023);
  info->set_qul_app_id(qul);
  info->set_qul_app_id_again(qul);
  info->set_sdk_app_id(config->GetSDKAppID());
  if (config->GetPlatform() > 0) info->set_platform(static_cast<uint32_t>(config->GetPlatform()));
  // One of the two routes is written, never both. PeerDecode tests for their presence, so creating
  // the other one, even empty, would make it read that route too.
  if (c2c) {
    pb::C2CRoute* route = envelope->mutable_routing()->mutable_c2c();
    route->set_constant_5(5);
    route->set_sender_tiny_id(m.sender_tiny_id);
    route->set_constant_6(5);
    route->set_receiver_tiny_id(m.receiver_tiny_id);
    // In C2C the face URL goes out in either mode, whereas the group route below carries it only
    // with full.
    route->set_face_url(m.sender_user_info.face_url);
    if (full) {
      route->set_sender_user_id(m.sender_user_id);
      route->set_receiver_user_id(m.receiver_user_id);
    }
  } else {
    pb::GroupRoute* route = envelope->mutable_routing()->mutable_group();
    route->set_constant(5);
    route->set_sender_tiny_id(m.sender_tiny_id);
    route->set_group_id(m.group_id);
    if (full) {
      route->set_sender_user_id(m.sender_user_id);
      route->set_face_url(m.sender_user_info.face_url);
    }
  }
  pb::Options* options = envelope->mutable_options();
  options->set_priority(static_cast<uint32_t>(m.message_priority));
  // Written only to say "do not store". A missing field is read by PeerDecode as 1 unless the sub
  // type is 94, so an ordinary message saves the field.
  if (m.IsOnlineOnly()) options->set_store(0);
  options->set_sender_user_id(m.sender_user_id);
  options->set_nick_name(m.sender_user_info.nick_name);
  options->set_forward(m.is_forward ? 1 : 0);
  for (const im::MessageGroupAtInfo& at : m.group_at_info_list) {
    pb::Mention* mention = options->add_mentions();
    mention->set_at_all(at.is_at_all ? 1 : 0);
    // A mention of everybody has no user id; PeerDecode then reads the field's default, 0, for it.
    if (!at.is_at_all) mention->set_tiny_id(at.tiny_id);
  }
  pb::Flags* flags = options->mutable_flags();
  flags->set_excluded_from_unread_count(m.excluded_from_unread_count);
  flags->set_excluded_from_last_message(m.excluded_from_last_message);
  flags->set_excluded_from_content_moderation(m.excluded_from_content_moderation);
  options->set_modified(m.has_been_modified);
  if (c2c) options->set_need_read_receipt(m.need_read_receipt);
  options->set_support_extension(m.support_message_extension);

  pb::Body* body = out->mutable_body();
  pb::RichText* rich = body->mutable_rich();
  // Entries keep the order of the elements. An element that is neither text nor image adds no
  // entry at all, so a new kind of element in the test messages needs a branch here and one in
  // PeerDecode.
  for (const auto& element : m.message_elements) {
    if (element->element_type == im::kElementTypeText) {
      rich->add_entries()->mutable_text()->set_content(static_cast<const im::TextElement&>(*element).content);
    } else if (element->element_type == im::kElementTypeImage) {
      PeerFillImage(static_cast<const im::ImageElement&>(*element), rich->add_entries()->mutable_image());
    }
  }
  body->set_cloud_custom_data(m.cloud_custom_data);
  body->set_version(m.message_version);
}

// Builds the image element from its wire form. The wire has one uuid, which is copied to the
// origin, thumb and large images alike; sizes that arrive as zero are derived from the origin's.
std::unique_ptr<im::ImageElement> PeerImage(const pb::Image& in) {
  auto e = std::make_unique<im::ImageElement>();
  e->origin_image_file_size = in.origin_size();
  e->format = static_cast<int32_t>(in.format());
  e->origin_image_height = in.origin_height();
  e->origin_image_width = in.origin_width();
  e->origin_image_uuid = in.uuid();
  e->thumb_image_uuid = in.uuid();
  e->large_image_uuid = in.uuid();
  e->thumb_image_url = in.thumb_url();
  e->compress_type = static_cast<int32_t>(in.compress_type());
  e->large_image_url = in.large_url();
  e->origin_image_url = in.origin_url();
  e->thumb_image_width = in.thumb_width();
  e->thumb_image_height = in.thumb_height();
  e->thumb_image_file_size = in.thumb_size();
  e->extra_text = in.file_name();
  e->large_image_file_size = in.large_size();
  e->large_image_width = in.large_width();
  e->large_image_height = in.large_height();
  // Needs the origin's width and height, so it comes after they were read. A size the sender gave
  // is kept and only a zero is replaced. The height uses the same function with the arguments
  // swapped: for 3024 x 4032 the thumb width comes from (3024, 4032, 198) and the height from
  // (4032, 3024, 198).
  const uint32_t w = e->origin_image_width;
  const uint32_t h = e->origin_image_height;
  if (e->thumb_image_width == 0) e->thumb_image_width = MessageBodyCodec::ScaledWidth(w, h, 198);
  if (e->thumb_image_height == 0) e->thumb_image_height = MessageBodyCodec::ScaledWidth(h, w, 198);
  if (e->large_image_width == 0) e->large_image_width = MessageBodyCodec::ScaledWidth(w, h, 720);
  if (e->large_image_height == 0) e->large_image_height = MessageBodyCodec::ScaledWidth(h, w, 720);
  return e;
}

// Copies the parsed classes into a new message. The order matters: the route gives the sender
// first, then the options fill in only what the route left empty.
std::shared_ptr<im::Message> PeerDecode(const pb::WholeMessage& in) {
  auto m = std::make_shared<im::Message>();
  // Asks for the time once per message, so a page of 100 includes 100 such calls in its timing.
  m->receive_time = GetServerTimeMs();
  m->message_status = 2;
  const pb::Envelope& envelope = in.envelope();
  const pb::Head& head = envelope.head();
  const uint32_t kind = head.kind();
  // An unknown kind becomes type 0 and decoding goes on; the message is not dropped.
  m->message_type = kind == 561 ? 1 : kind == 564 ? 2 : kind == 565 ? 3 : 0;
  m->message_sub_type = head.sub_type();
  m->sequence = kind == 564 ? head.group_sequence() : head.sequence();
  m->client_time = head.client_time();
  m->server_time = head.server_time();
  m->random = head.random();
  const pb::Routing& routing = envelope.routing();
  if (routing.client().has_info()) m->platform = static_cast<int32_t>(routing.client().info().platform());
  uint64_t sender = 0;
  std::string face;
  // The two routes are tested one after the other, not as alternatives: if both were present, the
  // group's sender, user id and face URL would replace those of C2C.
  if (routing.has_c2c()) {
    sender = routing.c2c().sender_tiny_id();
    m->receiver_tiny_id = routing.c2c().receiver_tiny_id();
    m->sender_user_id = routing.c2c().sender_user_id();
    m->receiver_user_id = routing.c2c().receiver_user_id();
    face = routing.c2c().face_url();
  }
  if (routing.has_group()) {
    const pb::GroupRoute& route = routing.group();
    sender = route.sender_tiny_id();
    m->sender_user_id = route.sender_user_id();
    m->group_id = route.group_id();
    m->group_type = route.group_type();
    m->sender_user_info.nick_name = route.nick_name();
    face = route.face_url();
    // The member info repeats what was just read, so it must follow the lines that set the group
    // id, user id, nick name and face URL.
    m->sender_group_member_info.group_id = m->group_id;
    m->sender_group_member_info.user_id = m->sender_user_id;
    m->sender_group_member_info.tiny_id = sender;
    m->sender_group_member_info.nick_name = m->sender_user_info.nick_name;
    m->sender_group_member_info.face_url = face;
  }
  m->sender_tiny_id = sender;
  m->sender_user_info.tiny_id = sender;
  m->sender_user_info.user_id = m->sender_user_id;
  m->sender_user_info.face_url = face;
  m->is_message_sender = sender == SelfTinyID();
  const pb::Options& options = envelope.options();
  // An explicit store value wins. Without one, sub type 94 gives 0 and all others 1; so a message
  // of sub type 6 without the field is storable.
  m->storable = options.has_store() ? options.store() : (m->message_sub_type == 94 ? 0 : 1);
  m->message_priority = static_cast<int32_t>(options.priority());
  // Fallbacks, which is why they come after both routes. The C2C route has no nick name, so for
  // C2C it is taken from here.
  if (m->sender_user_info.user_id.empty()) m->sender_user_info.user_id = options.sender_user_id();
  if (m->sender_user_info.nick_name.empty()) m->sender_user_info.nick_name = options.nick_name();
  for (const pb::Mention& mention : options.mentions()) {
    im::MessageGroupAtInfo at;
    at.tiny_id = mention.tiny_id();
    at.is_at_all = mention.at_all() != 0;
    m->group_at_info_list.push_back(std::move(at));
  }
  // These flags count as set only when the value is exactly 1; any other number, 2 for example,
  // reads as false.
  m->excluded_from_unread_count = options.flags().excluded_from_unread_count() == 1;
  m->excluded_from_last_message = options.flags().excluded_from_last_message() == 1;
  m->excluded_from_content_moderation = options.flags().excluded_from_content_moderation() == 1;
  m->has_been_modified = options.modified() == 1;
  m->need_read_receipt = options.need_read_receipt() == 1;
  m->support_message_extension = options.support_extension() == 1;
  // The two tests are independent: an entry holding both a text and an image yields two elements,
  // the text before the image. An entry with neither yields none.
  for (const pb::Entry& entry : in.body().rich().entries()) {
    if (entry.has_text()) {
      auto text = std::make_unique<im::TextElement>();
      text->content = entry.text().content();
      m->message_elements.push_back(std::move(text));
    }
    if (entry.has_image()) m->message_elements.push_back(PeerImage(entry.image()));
  }
  m->cloud_custom_data = in.body().cloud_custom_data();
  m->message_version = in.body().version();
  return m;
}

// ---- Ours ----

std::string OursEncode(const MessageEncoder& encoder, im::Message& m, bool full) {
  // The writer is new for each call, so building and freeing it is timed, as the peer's new
  // WholeMessage is.
  PbFieldWriter writer;
  encoder.EncodeWholeMessage(&writer, m, full);
  // The size has to be asked for after all fields were added and before serialising, since
  // SerializeToArray gets only a pointer and writes into a string already brought to its full
  // length.
  std::string out(writer.ByteSize(), '\0');
  writer.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// The benchmark argument selects the message: 0 is the C2C text, any other value the group image.
std::unique_ptr<im::Message> MessageOf(int which) { return which == 0 ? TextMessage(20002, 1) : ImageMessage(); }

void BM_EncodeOne_ours(benchmark::State& state) {
  MessageEncoder encoder(&SelfTinyID);
  auto m = MessageOf(static_cast<int>(state.range(0)));
  // full is false here and in BM_EncodeOne_peer; the two must agree, or the sides would write
  // different sets of fields.
  for (auto _ : state) benchmark::DoNotOptimize(OursEncode(encoder, *m, false));
}

void BM_EncodeOne_peer(benchmark::State& state) {
  auto m = MessageOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pb::WholeMessage whole;
    PeerEncode(*m, false, &whole);
    benchmark::DoNotOptimize(whole.SerializeAsString());
  }
}

void BM_DecodeOne_ours(benchmark::State& state) {
  MessageEncoder encoder(&SelfTinyID);
  auto m = MessageOf(static_cast<int>(state.range(0)));
  // Encoded once before the loop, with full set, so that only decoding is timed and server time
  // and user ids are there to be decoded.
  const std::string bytes = OursEncode(encoder, *m, true);
  for (auto _ : state) {
    PbFieldReader reader;
    reader.ParseFromArray(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(encoder.DecodeWholeMessage(&reader));
  }
}

void BM_DecodeOne_peer(benchmark::State& state) {
  MessageEncoder encoder(&SelfTinyID);
  auto m = MessageOf(static_cast<int>(state.range(0)));
  // The input comes from our encoder here too, so both sides decode the very same bytes. This
  // works only while the field numbers in message_wire.pb.h match those the codec writes.
  const std::string bytes = OursEncode(encoder, *m, true);
  for (auto _ : state) {
    pb::WholeMessage whole;
    whole.ParseFromString(bytes);
    benchmark::DoNotOptimize(PeerDecode(whole));
  }
}

// Each pair shares its name up to the final "ours" or "peer" and takes the same argument; keep
// both when adding a case.
BENCHMARK(BM_EncodeOne_ours)->Arg(0)->Name("encode/c2c_text/ours");
BENCHMARK(BM_EncodeOne_peer)->Arg(0)->Name("encode/c2c_text/peer");
BENCHMARK(BM_EncodeOne_ours)->Arg(1)->Name("encode/group_image/ours");
BENCHMARK(BM_EncodeOne_peer)->Arg(1)->Name("encode/group_image/peer");
BENCHMARK(BM_DecodeOne_ours)->Arg(0)->Name("decode/c2c_text/ours");
BENCHMARK(BM_DecodeOne_peer)->Arg(0)->Name("decode/c2c_text/peer");
BENCHMARK(BM_DecodeOne_ours)->Arg(1)->Name("decode/group_image/ours");
BENCHMARK(BM_DecodeOne_peer)->Arg(1)->Name("decode/group_image/peer");

// ---- A page of 100 messages from five peers ----

std::vector<std::unique_ptr<im::Message>> PageMessages() {
  // Senders take turns: message i comes from 20000 + i % 5, so message 7 is from 20002. The page
  // encoders rely on this when they step through the list by kPagePeers.
  std::vector<std::unique_ptr<im::Message>> out;
  for (int i = 0; i < kPageMessages; ++i) out.push_back(TextMessage(20000 + i % kPagePeers, static_cast<uint32_t>(i)));
  return out;
}

std::string OursEncodePage(const MessageEncoder& encoder, std::vector<std::unique_ptr<im::Message>>& messages) {
  PbFieldWriter writer;
  // AddMessage returns the nested writer, which is filled after it was added to its parent. All
  // nested writers must therefore be complete before ByteSize is called at the end.
  std::shared_ptr<PbFieldWriter> head = writer.AddMessage(1);
  head->AddUint32(1, 0);
  head->AddString(2, "");
  writer.AddString(2, "cookie-0123456789");
  writer.AddInt32(3, 0);
  for (int p = 0; p < kPagePeers; ++p) {
    std::shared_ptr<PbFieldWriter> peer = writer.AddMessage(4);
    peer->AddUint32(1, 1700000000);
    peer->AddUint64(2, 20000 + p);
    // Picks one peer's messages: p = 2 takes the indexes 2, 7, 12 and so on to 97, 20 in all, each
    // with sender 20002.
    for (int i = p; i < kPageMessages; i += kPagePeers) encoder.EncodeWholeMessage(peer->AddMessage(3).get(), *messages[i], true);
    std::shared_ptr<PbFieldWriter> position = peer->AddMessage(5);
    // The time and sequence are those of the page's last message, index 99: 1700000001 + 99 and
    // 1000 + 99. All five peers get the same position.
    position->AddUint32(1, 1700000100);
    position->AddUint32(2, 1099);
    position->AddUint32(3, 7);
    peer->AddUint32(6, 0);
    peer->AddUint32(7, kPageMessages / kPagePeers);
  }
  std::string out(writer.ByteSize(), '\0');
  writer.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

void BM_EncodePage_ours(benchmark::State& state) {
  MessageEncoder encoder(&SelfTinyID);
  auto messages = PageMessages();
  for (auto _ : state) benchmark::DoNotOptimize(OursEncodePage(encoder, messages));
}

void BM_EncodePage_peer(benchmark::State& state) {
  auto messages = PageMessages();
  // Writes the same values in the same order as OursEncodePage; a change to one has to be made in
  // the other to keep the ratio meaningful.
  for (auto _ : state) {
    pb::SyncPage page;
    page.mutable_result()->set_code(0);
    page.mutable_result()->set_message("");
    page.set_cookie("cookie-0123456789");
    page.set_flag(0);
    for (int p = 0; p < kPagePeers; ++p) {
      pb::SyncPeer* peer = page.add_peers();
      peer->set_read_timestamp(1700000000);
      peer->set_tiny_id(20000 + p);
      // add_messages returns a message inside the page, so PeerEncode fills it in place and
      // nothing is copied afterwards.
      for (int i = p; i < kPageMessages; i += kPagePeers) PeerEncode(*messages[i], true, peer->add_messages());
      peer->mutable_position()->set_server_time(1700000100);
      peer->mutable_position()->set_sequence(1099);
      peer->mutable_position()->set_random(7);
      peer->set_abstract_count(0);
      peer->set_unread_count(kPageMessages / kPagePeers);
    }
    benchmark::DoNotOptimize(page.SerializeAsString());
  }
}

void BM_DecodePage_ours(benchmark::State& state) {
  MessageEncoder encoder(&SelfTinyID);
  auto messages = PageMessages();
  const std::string bytes = OursEncodePage(encoder, messages);
  // Built once outside the loop, so that copying the page into the buffer is not counted as
  // decoding.
  const im::basic::NQCopyOnWriteBuffer body(bytes.data(), bytes.size());
  for (auto _ : state) {
    // Each round makes a new codec with an encoder of its own, handed over through the unique_ptr;
    // the cost of both is in the figure.
    C2CMessageSynchronizeCodec codec(std::make_unique<MessageEncoder>(&SelfTinyID));
    benchmark::DoNotOptimize(codec.Decode(body));
  }
}

void BM_DecodePage_peer(benchmark::State& state) {
  MessageEncoder encoder(&SelfTinyID);
  auto messages = PageMessages();
  const std::string bytes = OursEncodePage(encoder, messages);
  for (auto _ : state) {
    pb::SyncPage page;
    page.ParseFromString(bytes);
    auto response = std::make_unique<C2CSyncResponse>();
    response->cookie = page.cookie();
    for (const pb::SyncPeer& item : page.peers()) {
      // The first entry of a peer wins: a repeated tiny id is skipped before its messages are
      // decoded, so they are lost with it.
      if (response->peers.count(item.tiny_id()) != 0) continue;
      C2CSyncPeerInfo peer;
      peer.tiny_id = item.tiny_id();
      peer.message_read_timestamp = item.read_timestamp();
      peer.unread_message_count = item.unread_count();
      peer.abstract_message_count = item.abstract_count();
      peer.last_message_position.server_time = item.position().server_time();
      peer.last_message_position.sequence = item.position().sequence();
      peer.last_message_position.random = item.position().random();
      for (const pb::WholeMessage& message : item.messages()) peer.messages.push_back(PeerDecode(message));
      // Passing the id and the moved peer together works because std::move is only a cast: the map
      // builds the key before it moves the value, and the id is a plain number.
      response->peers.emplace(peer.tiny_id, std::move(peer));
    }
    benchmark::DoNotOptimize(response);
  }
}

BENCHMARK(BM_EncodePage_ours)->Name("encode/sync_page_100/ours");
BENCHMARK(BM_EncodePage_peer)->Name("encode/sync_page_100/peer");
BENCHMARK(BM_DecodePage_ours)->Name("decode/sync_page_100/ours");
BENCHMARK(BM_DecodePage_peer)->Name("decode/sync_page_100/peer");

}  // namespace

int main(int argc, char** argv) {
  // Done before the benchmarks start, so that console output neither mixes with the table nor adds
  // to the timings.
  Logger::GetInstance()->SetConsoleLogEnabled(false);
  return nerova::bench::RunWithRatios(argc, argv);
}
