// The topic bodies against bytes written by hand from their layouts, and
// what the answer decoders read out of hand-written answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group/codec/group_response_head.h"
#include "core/group/codec/topic_info_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

using ModifyFlag = im::GroupInfoModifyParam::ModifyFlag;

// Pins the wire form of topic requests and answers byte by byte. The request tests fill in a group
// info or a modify parameter, encode it and compare the bytes with a literal, in which a field is
// a tag (field number times 8 plus wire type) followed by a number, or by a length and that many
// bytes. The answer tests go the other way: a literal body is decoded into output variables and a
// result value, which GroupResultCode and GroupResultMessage take apart. Each test makes its own
// codec and outputs, so none relies on another having run.
TEST(TopicInfoCodecTest, RequestBodies) {
  TopicInfoCodec codec;
  im::GroupInfo topic;
  topic.community_id = "@QRV#_c";
  topic.group_name = "t";
  topic.introduction = "not sent";
  topic.notification = "not sent";
  topic.topic_custom_string = "s";
  topic.custom_info = {{"k", "v"}};
  // 1 = 1; 2 {1 name, 3 community, 7 custom string, 8 {1 key, 2 value}}:
  // no ID, no face URL, and never the introduction or the notification.
  EXPECT_EQ(WrittenBytes(codec.EncodeCreateTopicRequest(topic)),
            LiteralBytes("\x08\x01\x12\x17"
                         "\x0a\x01t"
                         "\x1a\x07@QRV#_c"
                         "\x3a\x01s"
                         "\x42\x06\x0a\x01k\x12\x01v"));
  // The same topic now has an ID and a face URL but no custom data: fields 2 and 4 appear, while 7
  // and 8 vanish instead of being written empty. The inner length is 3 + 18 + 9 + 3 = 33, or 0x21.
  topic.group_id = "@QRV#_c@TOPIC#_x";
  topic.face_url = "f";
  topic.custom_info.clear();
  topic.topic_custom_string.clear();
  EXPECT_EQ(WrittenBytes(codec.EncodeCreateTopicRequest(topic)),
            LiteralBytes("\x08\x01\x12\x21"
                         "\x0a\x01t"
                         "\x12\x10@QRV#_c@TOPIC#_x"
                         "\x1a\x07@QRV#_c"
                         "\x22\x01" "f"));

  // The literals break off before "a" and "b" because a hex escape takes in every hex digit after
  // it: "\x01a" would be one escape, not a length and a letter.
  EXPECT_EQ(WrittenBytes(codec.EncodeDeleteTopicRequest("@QRV#_c", {"a", "b"})),
            LiteralBytes("\x0a\x07@QRV#_c\x12\x01" "a\x12\x01" "b"));

  EXPECT_EQ(WrittenBytes(codec.EncodeGetTopicInfoRequest("@QRV#_c", {"a", "b"})),
            LiteralBytes("\x08\x01\x12\x07@QRV#_c\x1a\x01" "a\x1a\x01" "b"));
  // With no topic IDs field 3 is left out altogether; the rest of the request stays the same.
  EXPECT_EQ(WrittenBytes(codec.EncodeGetTopicInfoRequest("@QRV#_c", {})), LiteralBytes("\x08\x01\x12\x07@QRV#_c"));
}

TEST(TopicInfoCodecTest, SetRequestCarriesOnlyTheFlaggedFields) {
  TopicInfoCodec codec;
  im::GroupInfoModifyParam param;
  // The community ID is not set on its own here: the encoder has to take "@QRV#_c" out of the
  // topic ID, the part before "@TOPIC#", to fill field 1.
  param.group_info.group_id = "@QRV#_c@TOPIC#_x";
  param.group_info.group_name = "n";
  param.group_info.face_url = "f";
  param.group_info.introduction = "i";
  param.group_info.notification = "o";
  param.group_info.is_all_shutup = true;
  param.group_info.topic_custom_string = "s";
  param.group_info.custom_info = {{"k", "v"}};
  const std::string head = LiteralBytes("\x0a\x07@QRV#_c\x12\x10@QRV#_c@TOPIC#_x");

  // Only the mute flag: fields 1, 2 and 7.
  param.modify_flag = ModifyFlag::kModifyAllShutup;
  EXPECT_EQ(WrittenBytes(codec.EncodeSetTopicInfoRequest(param)), head + LiteralBytes("\x38\x01"));

  // Every flag but the mute one: is_all_shutup is still true, yet field 7 must be absent. The
  // member count flag adds no bytes.
  param.modify_flag = ModifyFlag::kModifyGroupName | ModifyFlag::kModifyFaceUrl | ModifyFlag::kModifyIntroduction |
                      ModifyFlag::kModifyNotification | ModifyFlag::kModifyTopicCustomString | ModifyFlag::kModifyCustomInfo |
                      ModifyFlag::kModifyMemberMaxCount;
  EXPECT_EQ(WrittenBytes(codec.EncodeSetTopicInfoRequest(param)),
            head + LiteralBytes("\x1a\x01n\x22\x01" "f\x2a\x01i\x32\x01o\x42\x01s\x52\x06\x0a\x01k\x12\x01v"));
}

TEST(TopicInfoCodecTest, SmallAnswers) {
  TopicInfoCodec codec;
  // A value no answer contains, so that an output left alone can be told from one that was cleared
  // or overwritten. The refusal below does carry an ID, "y", which must not get through.
  std::string topic_id = "kept";
  // A refusal leaves the output alone; an empty body does not parse.
  base::Value result = codec.DecodeCreateTopicResponse(AnswerBuffer(LiteralBytes("\x0a\x05\x08\x04\x12\x01x\x1a\x01y")), &topic_id);
  EXPECT_EQ(GroupResultCode(result), 4);
  EXPECT_EQ(GroupResultMessage(result), "x");
  EXPECT_EQ(topic_id, "kept");
  EXPECT_EQ(GroupResultCode(codec.DecodeCreateTopicResponse(AnswerBuffer(""), &topic_id)), kGroupDecodeFailedCode);
  // No result head at all, only field 3: this counts as success with the message "OK", unlike the
  // empty body above.
  result = codec.DecodeCreateTopicResponse(AnswerBuffer(LiteralBytes("\x1a\x02t1")), &topic_id);
  EXPECT_EQ(GroupResultCode(result), 0);
  EXPECT_EQ(GroupResultMessage(result), "OK");
  EXPECT_EQ(topic_id, "t1");

  // One topic deleted, one refused, one item without a result of its own.
  std::vector<im::GroupTopicOperationResult> deleted;
  // The items come in another order: "a" has no result and reads as code 0, "b" is refused with 7
  // and "n", "c" has an explicit 0. The refusal of "b" stays in its own entry, and the call as a
  // whole still gives 0. The items name no community, so group_id comes from the first argument.
  result = codec.DecodeDeleteTopicResponse(
      "@QRV#_c",
      AnswerBuffer(LiteralBytes("\x12\x03\x12\x01" "a"
                                "\x12\x0a\x0a\x05\x08\x07\x12\x01n\x12\x01" "b"
                                "\x12\x07\x0a\x02\x08\x00\x12\x01" "c")),
      &deleted);
  ASSERT_EQ(GroupResultCode(result), 0);
  ASSERT_EQ(deleted.size(), 3u);
  EXPECT_EQ(deleted[0].group_id, "@QRV#_c");
  EXPECT_EQ(deleted[0].topic_id, "a");
  EXPECT_EQ(deleted[0].error_code, 0);
  EXPECT_EQ(deleted[1].topic_id, "b");
  EXPECT_EQ(deleted[1].error_code, 7);
  EXPECT_EQ(deleted[1].error_message, "n");
  EXPECT_EQ(deleted[2].topic_id, "c");

  std::string first;
  std::string second;
  EXPECT_EQ(GroupResultCode(codec.DecodeSetTopicInfoResponse(AnswerBuffer(LiteralBytes("\x12\x01p\x1a\x01q")), &first, &second)),
            0);
  EXPECT_EQ(first, "p");
  EXPECT_EQ(second, "q");
}

TEST(TopicInfoCodecTest, ReadAnswerYieldsTopicsSelfDataMentionsAndFurtherIDs) {
  TopicInfoCodec codec;
  // Item 1: result 0; topic {4 "t2", 5 100, 6 11, 7 "n", 9 "i", 11 1, 13 "s",
  // 15 {1 [0, 2], 2 9, 3 8}}; self {1 7, 2 60, 3 1, 4 [5, 9, 10]}.
  const std::string topic = LiteralBytes("\x22\x02t2\x28\x64\x30\x0b\x3a\x01n\x4a\x01i\x58\x01\x6a\x01s"
                                         "\x7a\x08\x08\x00\x08\x02\x10\x09\x18\x08");
  const std::string self = LiteralBytes("\x08\x07\x10\x3c\x18\x01\x20\x05\x20\x09\x20\x0a");
  // Lengths are put in as a single byte, which is a valid varint only up to 127. Topic is 29
  // bytes, self 12 and item1 49; the finished list reaches 95, so much longer items would need a
  // real varint here.
  const std::string item1 = LiteralBytes("\x0a\x02\x08\x00") + LiteralBytes("\x12") + std::string(1, static_cast<char>(topic.size())) +
                            topic + LiteralBytes("\x1a") + std::string(1, static_cast<char>(self.size())) + self;
  // Item 2: a refused topic "t1". Item 3: no result, skipped. Item 4: "t2"
  // again, which does not replace the first.
  const std::string item2 = LiteralBytes("\x0a\x05\x08\x0f\x12\x01x\x12\x04\x22\x02t1");
  const std::string item3 = LiteralBytes("\x12\x04\x22\x02t3");
  const std::string item4 = LiteralBytes("\x0a\x00\x12\x07\x22\x02t2\x3a\x01z");
  std::string list;
  for (const std::string* item : {&item1, &item2, &item3, &item4}) {
    list += LiteralBytes("\x0a") + std::string(1, static_cast<char>(item->size())) + *item;
  }
  list += LiteralBytes("\x12\x02t4\x12\x02t5");
  const std::string body = LiteralBytes("\x12") + std::string(1, static_cast<char>(list.size())) + list;

  TopicInfoCodec::ResultMap results;
  TopicInfoCodec::Messages messages;
  std::vector<std::string> more;
  base::Value result = codec.DecodeGetTopicInfoResponse(AnswerBuffer(body), &results, &messages, &more);
  ASSERT_EQ(GroupResultCode(result), 0);
  // Four items leave two entries: "t1" is kept although refused, "t3" is skipped and the second
  // "t2" is dropped.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(more, (std::vector<std::string>{"t4", "t5"}));
  EXPECT_TRUE(messages.empty());

  const im::GroupInfoGetResult& refused = results.at("t1");
  EXPECT_EQ(refused.result_code, 15);
  EXPECT_EQ(refused.result_message, "x");

  const im::GroupInfoGetResult& found = results.at("t2");
  EXPECT_EQ(found.result_code, 0);
  const im::GroupInfo& info = found.group_info;
  EXPECT_EQ(info.group_id, "t2");
  // Nothing in the answer says "Community"; the decoder fills it in.
  EXPECT_EQ(info.group_type, "Community");
  EXPECT_EQ(info.create_time, 100u);
  EXPECT_EQ(info.next_message_sequence, 11u);
  EXPECT_EQ(info.group_name, "n");
  EXPECT_EQ(info.introduction, "i");
  EXPECT_TRUE(info.is_all_shutup);
  EXPECT_EQ(info.topic_custom_string, "s");
  ASSERT_EQ(info.group_at_info_list.size(), 1u);
  // The mention entry has no ID of its own on the wire and gets its topic's. Of its types 0 and 2
  // only the 2 is kept.
  EXPECT_EQ(info.group_at_info_list[0].group_id, "t2");
  EXPECT_EQ(info.group_at_info_list[0].at_types, (std::set<int32_t>{2}));
  EXPECT_EQ(info.group_at_info_list[0].at_from_tiny_id, 9u);
  EXPECT_EQ(info.group_at_info_list[0].at_message_sequence, 8u);
  const im::GroupMemberInfo& member = info.self_member_info;
  EXPECT_EQ(member.group_id, "t2");
  EXPECT_EQ(member.message_read_sequence, 7u);
  EXPECT_EQ(member.shutup_time, 60u);
  // The wire holds 1 in field 3 and the member info 2, so this number is translated, not copied.
  EXPECT_EQ(member.message_receive_option, 2);
  // Only sequences past the read position are ignored.
  EXPECT_EQ(member.ignored_unread_sequence, (std::set<uint64_t>{9, 10}));

  // A refusal of the whole answer reads nothing.
  results.clear();
  // The outputs still hold the first answer's entries. The same body follows behind a head with
  // code 3, so any topic found afterwards was read despite the refusal.
  more.clear();
  result = codec.DecodeGetTopicInfoResponse(AnswerBuffer(LiteralBytes("\x0a\x02\x08\x03") + body), &results, &messages, &more);
  EXPECT_EQ(GroupResultCode(result), 3);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(more.empty());
}

}  // namespace
