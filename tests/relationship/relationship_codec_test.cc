// The bodies of the profile and friend commands against bytes written by
// hand from their layouts, and the decoders against hand-written answers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info_item.h"
#include "core/relationship/wire/friend_info_codec.h"
#include "core/relationship/wire/friend_list_codec.h"
#include "core/relationship/wire/user_info_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::ByteString;
using nerova::testing::WrittenBytes;

// 10001 = 0x2711: varint 91 4E; 10002: 92 4E; 10003: 93 4E.
constexpr uint64_t kSelf = 10001;
// 10002 = 78 * 128 + 18, so the low seven bits with the continuation bit give 0x92 and the rest
// gives 0x4E. The three IDs differ only in the first byte, which makes them easy to find in the
// bodies below.
constexpr uint64_t kBob = 10002;
constexpr uint64_t kCarol = 10003;

// This helper and the two after it set the value type together with the member that belongs to it;
// an item whose type and member disagree would not test the encoding it is meant for.
im::UserInfoItem TextItem(const std::string& tag, const std::string& text) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  return item;
}

im::UserInfoItem Number(const std::string& tag, uint64_t number) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeNumber;
  item.number_value = number;
  return item;
}

im::UserInfoItem List(const std::string& tag, std::vector<std::string> texts) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeStringList;
  item.string_list_value = std::move(texts);
  return item;
}

// The sequences default to 0 for tests that only need the two IDs. The user ID never appears in
// the expected bytes: requests name people by tiny ID.
im::FriendInfo Record(const std::string& user_id, uint64_t tiny_id, uint64_t standard = 0, uint64_t custom = 0) {
  im::FriendInfo info;
  info.user_id = user_id;
  info.tiny_id = tiny_id;
  info.standard_sequence = standard;
  info.custom_sequence = custom;
  return info;
}

TEST(RelationshipCodecTest, RequestBodiesMatchTheirLayouts) {
  struct RelationshipCase {
    const char* name;
    // The bodies are encoded while the table is built, so all encoders have run before the first
    // comparison.
    std::string actual;
    std::string expected;
  };
  // The profile request is encoded through an object because its decoder later needs the records
  // that were asked for; the other encoders are called without one.
  UserInfoCodec codec;
  std::set<uint64_t> unused;
  // Filled by the "friend info" row while the table is built, and checked after the loop.
  FriendInfoCodec::Batch batch;
  // Nested lengths have to be counted by hand when a row changes. In "friend update" 0x1D = 29 is
  // 3 bytes for the friend plus items of 8, 11 and 7 bytes with their headers. The same kind of
  // list item is written with its texts in field 4 there, but as a bare tag in "profile set".
  // "unsubscribe some" writes field 3 as an explicit 0.
  const RelationshipCase cases[] = {
      // 1 own tiny ID; 2 {1 tag, 3 text}, {1 tag, 2 number}, a list item
      // with its tag alone.
      {"profile set",
       WrittenBytes(UserInfoCodec::EncodeSetUserInfoRequest(kSelf, {TextItem("n", "A"), Number("l", 5), List("g", {"x"})})),
       ByteString({0x08, 0x91, 0x4E, 0x12, 0x06, 0x0A, 0x01, 'n', 0x1A, 0x01, 'A', 0x12, 0x05, 0x0A, 0x01, 'l', 0x10,
                   0x05, 0x12, 0x03, 0x0A, 0x01, 'g'})},
      // 2 {1 tiny ID, 2 standard sequence, 3 custom sequence}, zeros kept.
      {"profile get", WrittenBytes(codec.EncodeGetUsersInfoRequest(kSelf, {Record("bob", kBob, 3, 0)})),
       ByteString({0x08, 0x91, 0x4E, 0x12, 0x07, 0x08, 0x92, 0x4E, 0x10, 0x03, 0x18, 0x00})},
      {"subscribe", WrittenBytes(UserInfoCodec::EncodeSubscribeUserInfoRequest(kSelf, {kBob, kCarol})),
       ByteString({0x08, 0x91, 0x4E, 0x10, 0x92, 0x4E, 0x10, 0x93, 0x4E})},
      // Unsubscribe from all: no tiny ID, field 3 = 1.
      {"unsubscribe all", WrittenBytes(UserInfoCodec::EncodeUnsubscribeUserInfoRequest(kSelf, {})),
       ByteString({0x08, 0x91, 0x4E, 0x18, 0x01})},
      {"unsubscribe some", WrittenBytes(UserInfoCodec::EncodeUnsubscribeUserInfoRequest(kSelf, {kBob})),
       ByteString({0x08, 0x91, 0x4E, 0x10, 0x92, 0x4E, 0x18, 0x00})},
      // 7001 = 54 * 128 + 89: D9 36; 7002: DA 36.
      {"friend list page", WrittenBytes(FriendListCodec::EncodeGetFriendListRequest(kSelf, 2, 7001, 7002)),
       ByteString({0x08, 0x91, 0x4E, 0x10, 0x02, 0x18, 0xD9, 0x36, 0x20, 0xDA, 0x36})},
      {"friend list first page", WrittenBytes(FriendListCodec::EncodeGetFriendListRequest(kSelf, 0, 0, 0)),
       ByteString({0x08, 0x91, 0x4E, 0x10, 0x00, 0x18, 0x00, 0x20, 0x00})},
      {"friend info",
       WrittenBytes(FriendInfoCodec::EncodeGetFriendsInfoRequest(kSelf, {Record("bob", kBob), Record("carol", kCarol)},
                                                                 &batch)),
       ByteString({0x08, 0x91, 0x4E, 0x10, 0x92, 0x4E, 0x10, 0x93, 0x4E})},
      // 2 {1 friend, 2 items}: text as 3, list as repeated 4, number as 2.
      {"friend update",
       WrittenBytes(FriendInfoCodec::EncodeSetFriendInfoRequest(kSelf, kBob,
                                                                {TextItem("t", "r"), List("g", {"x", "y"}), Number("n", 9)})),
       ByteString({0x08, 0x91, 0x4E, 0x12, 0x1D, 0x08, 0x92, 0x4E, 0x12, 0x06, 0x0A, 0x01, 't',  0x1A, 0x01, 'r',
                   0x12, 0x09, 0x0A, 0x01, 'g',  0x22, 0x01, 'x',  0x22, 0x01, 'y',  0x12, 0x05, 0x0A, 0x01, 'n',
                   0x10, 0x09})},
  };
  for (const RelationshipCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  // One entry for each of the two records asked for; the answer decoder uses this batch to turn
  // tiny IDs back into records.
  EXPECT_EQ(batch.size(), 2u);
}

// Follows one request and its answer through the same codec. The answer carries only tiny IDs and
// changed fields, so user IDs and unchanged values must come from the records given to the
// encoder.
TEST(RelationshipCodecTest, ProfileAnswerCompletesTheAskedRecords) {
  UserInfoCodec codec;
  // Bob's old values each test another merge rule: the nick is sent anew and replaced, the face
  // URL is not sent and stays, and the custom field goes because the standard sequence moves from
  // 3 to 4.
  im::FriendInfo stale = Record("bob", kBob, 3, 1);
  stale.nick_name = "old bob";
  stale.face_url = "bob.png";
  stale.custom_info_string["Tag_Profile_Custom_x"] = "kept?";
  // Carol is the opposite case: the answer repeats her sequences 5 and 0, so her custom field must
  // survive.
  im::FriendInfo carol = Record("carol", kCarol, 5, 0);
  carol.custom_info_string["Tag_Profile_Custom_y"] = "kept";
  // This call is more than a null check: it has to come before the decoding, as it hands the codec
  // the records to complete.
  ASSERT_NE(codec.EncodeGetUsersInfoRequest(kSelf, {stale, carol}), nullptr);
  // 1001 0; bob: nick "B", sequences 4 and 1 (the standard part grew, so
  // custom fields not sent again go); carol: sequence 5 again, no items;
  // 10009 was not asked for; 2 asks for carol again; 3 names 10099 invalid.
  const std::string answer = ByteString({
      0xC8, 0x3E, 0x00,                                                           // 1001: 0
      0x0A, 0x21, 0x08, 0x92, 0x4E,                                               // 1 {1 bob
      0x12, 0x18, 0x0A, 0x13, 'T', 'a', 'g', '_', 'P', 'r', 'o', 'f', 'i', 'l', 'e', '_', 'I', 'M', '_', 'N', 'i',
      'c', 'k', 0x1A, 0x01, 'B',                                                  //   2 {nick B}
      0x28, 0x04, 0x30, 0x01,                                                     //   5 4, 6 1}
      0x0A, 0x07, 0x08, 0x93, 0x4E, 0x28, 0x05, 0x30, 0x00,                       // 1 {carol, 5 5, 6 0}
      0x0A, 0x03, 0x08, 0x99, 0x4E,                                               // 1 {10009}
      0x10, 0x93, 0x4E,                                                           // 2 carol
      0x18, 0xE3, 0x4E,                                                           // 3 10083
  });
  // One answer fills three lists: completed records, records to ask for once more, and tiny IDs
  // reported as invalid.
  std::vector<im::FriendInfo> updated;
  std::vector<im::FriendInfo> again;
  std::set<uint64_t> invalid;
  const relationship_wire::Status status =
      codec.DecodeGetUsersInfoResponse(AnswerBuffer(answer), 777, &updated, &again, &invalid);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(status.message, "SUCC");
  // The entry for 10009 (99 4E = 78 * 128 + 25) matches no asked record and is left out. ASSERT
  // stops here, before the indexing below could run past the end.
  ASSERT_EQ(updated.size(), 2u);
  EXPECT_EQ(updated[0].user_id, "bob");
  EXPECT_EQ(updated[0].nick_name, "B");
  EXPECT_EQ(updated[0].face_url, "bob.png");  // not sent: the stored value stays
  // No custom field came with the newer standard sequence, so the stored ones are cleared instead
  // of being carried over like the face URL.
  EXPECT_TRUE(updated[0].custom_info_string.empty());
  EXPECT_EQ(updated[0].standard_sequence, 4u);
  EXPECT_EQ(updated[0].custom_sequence, 1u);
  // The time given to the decoder, not something read from the answer.
  EXPECT_EQ(updated[0].last_update_time, 777u);
  EXPECT_EQ(updated[1].custom_info_string.at("Tag_Profile_Custom_y"), "kept");
  // Carol is in both lists: her entry in field 1 completes a record, and field 2 separately asks
  // for her again.
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].user_id, "carol");
  // E3 4E is 78 * 128 + 99 = 10083.
  EXPECT_EQ(invalid, std::set<uint64_t>{10083});
}

// Checks where the status comes from. Field numbers above 15 need longer tags: 1001 * 8 = 8008 is
// C8 3E, 1002 * 8 + 2 = 8018 is D2 3E, and 1003 * 8 + 2 = 8026 is DA 3E.
TEST(RelationshipCodecTest, StatusFieldsAndUndecodableBodies) {
  struct RelationshipCase {
    const char* name;
    std::string body;
    int32_t code;
    std::string message;
  };
  // The text of field 1003 is used only as a fallback: with 1002 present at length 0 the message
  // is "y". The garbage row announces five bytes and has one, which gives the fixed code 6001 and
  // not a code from the body.
  const RelationshipCase cases[] = {
      {"empty body is success", "", 0, "SUCC"},
      {"1002 text", ByteString({0xC8, 0x3E, 0x05, 0xD2, 0x3E, 0x01, 'x'}), 5, "x"},
      {"1003 when 1002 is empty", ByteString({0xC8, 0x3E, 0x05, 0xD2, 0x3E, 0x00, 0xDA, 0x3E, 0x01, 'y'}), 5, "y"},
      {"garbage", ByteString({0x0A, 0x05, 0x01}), 6001, "decode response data failed"},
  };
  for (const RelationshipCase& c : cases) {
    const relationship_wire::Status status = UserInfoCodec::DecodeSetUserInfoResponse(AnswerBuffer(c.body));
    EXPECT_EQ(status.code, c.code) << c.name;
    EXPECT_EQ(status.message, c.message) << c.name;
  }
  uint64_t tiny_id = 1;
  // A status of 0 is not enough for an update: without a result entry in field 1 the decoder
  // reports 7012.
  EXPECT_EQ(FriendInfoCodec::DecodeSetFriendInfoResponse(AnswerBuffer(ByteString({0xC8, 0x3E, 0x00})), &tiny_id).code, 7012);
  // The entry holds the friend in field 1, its own code in field 2 and its text in field 3. No
  // field 1001 is sent, so code 7 comes from the entry.
  const relationship_wire::Status failed = FriendInfoCodec::DecodeSetFriendInfoResponse(
      AnswerBuffer(ByteString({0x0A, 0x09, 0x08, 0x92, 0x4E, 0x10, 0x07, 0x1A, 0x02, 'n', 'o'})), &tiny_id);
  EXPECT_EQ(failed.code, 7);
  EXPECT_EQ(failed.message, "no");
  // Started at 1, so the value proves that the decoder wrote the friend's ID even though the
  // update failed.
  EXPECT_EQ(tiny_id, kBob);
}

TEST(RelationshipCodecTest, FriendListPageAndFriendInfoResults) {
  // 1 {1 bob, 2 {remark "r"}}; 2 7001; 3 7002; 6 2 (not complete).
  const std::string tag = "Tag_SNS_IM_Remark";
  // The lengths are computed but written as a single byte, which is right only below 128. Here the
  // tag has 17 characters, the item 22 bytes and the entry 27; a much longer tag would need a
  // two-byte length.
  std::string item = ByteString({0x0A, static_cast<int>(tag.size())}) + tag + ByteString({0x1A, 0x01, 'r'});
  std::string entry = ByteString({0x08, 0x92, 0x4E, 0x12, static_cast<int>(item.size())}) + item;
  std::string page_body = ByteString({0x0A, static_cast<int>(entry.size())}) + entry +
                          ByteString({0x10, 0xD9, 0x36, 0x18, 0xDA, 0x36, 0x30, 0x02});
  FriendListCodec::Page page;
  ASSERT_EQ(FriendListCodec::DecodeGetFriendListResponse(AnswerBuffer(page_body), &page).code, 0);
  EXPECT_EQ(page.first_marker, 7001u);
  EXPECT_EQ(page.second_marker, 7002u);
  // Field 6 drives both results: its value 2 marks the list as unfinished and is also the index
  // from which the next page starts.
  EXPECT_FALSE(page.complete);
  EXPECT_EQ(page.next_start_index, 2u);
  ASSERT_EQ(page.friends.size(), 1u);
  EXPECT_EQ(page.friends[0].tiny_id, kBob);
  // The body carries no relation at all; the decoder itself sets 3 for the entries of the friend
  // list.
  EXPECT_EQ(page.friends[0].relation_type, 3);
  EXPECT_EQ(page.friends[0].remark, "r");

  // Keyed by tiny ID, as the answer names friends only by that; the user ID in the result comes
  // from the record held here.
  FriendInfoCodec::Batch batch{{kBob, Record("bob", kBob)}};
  // bob: code 0, relation "CheckResult_Type_BWithA", nick item; 10003 not
  // in the batch.
  const std::string relation = "CheckResult_Type_BWithA";
  // Fields 1 to 4 are friend, code, text and relation, and field 7 holds an item. With the 23
  // characters of the relation this makes 40 bytes, again within a one-byte length.
  std::string result = ByteString({0x08, 0x92, 0x4E, 0x10, 0x00, 0x1A, 0x00, 0x22, static_cast<int>(relation.size())}) +
                       relation + ByteString({0x3A, 0x06, 0x0A, 0x01, 'n', 0x1A, 0x01, 'B'});
  std::string info_body = ByteString({0x0A, static_cast<int>(result.size())}) + result +
                          ByteString({0x0A, 0x05, 0x08, 0x93, 0x4E, 0x10, 0x00});
  std::vector<im::FriendInfoGetResult> results;
  ASSERT_EQ(FriendInfoCodec::DecodeGetFriendsInfoResponse(AnswerBuffer(info_body), batch, 55, &results).code, 0);
  // The second entry has code 0 but its ID 10003 is not in the batch, so it is skipped and does
  // not produce a result without a user.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].user_id, "bob");
  // The relation text maps to 2 and must reach both the result and the friend record inside it.
  EXPECT_EQ(results[0].relation_type, 2u);
  EXPECT_EQ(results[0].friend_info.relation_type, 2);
  EXPECT_EQ(results[0].friend_info.last_update_time, 55u);

  // A fresh page, so the failing answer is decoded without values left from the page above. Its
  // body has just the status fields: code 9 and the text "e".
  FriendListCodec::Page failed;
  const relationship_wire::Status status =
      FriendListCodec::DecodeGetFriendListResponse(AnswerBuffer(ByteString({0xC8, 0x3E, 0x09, 0xD2, 0x3E, 0x01, 'e'})), &failed);
  EXPECT_EQ(status.code, 9);
  EXPECT_EQ(status.message, "e");
}

}  // namespace
