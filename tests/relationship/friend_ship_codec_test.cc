// The friendship, blacklist and friend-group command bodies against bytes written by hand from their
// layouts, and the per-user results of their answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/relationship/blacklist/friend_blacklist_codec.h"
#include "core/relationship/friendship/friend_ship_codec.h"
#include "core/relationship/group/friend_group_codec.h"

namespace {

// Takes ints because values such as 0x92 would be a narrowing error in a list of signed chars.
// Zero bytes are kept, since each byte is pushed instead of read from a C string.
std::string ShipCodecBytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A null buffer becomes a text of its own, so an encoder that returns nothing shows up as a
// readable mismatch and not as a crash.
std::string ShipCodecOf(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  if (!buffer) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
}

im::basic::NQCopyOnWriteBuffer ShipCodecBuffer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

// Field key and length of a short text, then the text.
std::string ShipCodecText(int key, const std::string& text) { return ShipCodecBytes({key, static_cast<int>(text.size())}) + text; }

TEST(FriendShipCodecTest, RequestBodiesMatchTheirLayouts) {
  im::AddFriendParam add;
  // Ids are written as protobuf varints, low seven bits first: 10002 is 92 4E, since 0x12 + 0x4E *
  // 128 = 18 + 9984. The key byte before a value is the field number times 8 plus the wire type,
  // so 08 is field 1 as a number and 12 is field 2 as text.
  add.tiny_id = 10002;
  add.remark = "r";
  add.group_name = "g";
  add.add_source = "web";
  add.add_wording = "hi";
  add.add_type = 2;
  // Built apart from the request because it is nested there as a length-prefixed field.
  // ShipCodecText writes the length as a single byte, which holds up to 127; the longest item here
  // is 36 bytes. The source "web" gets the prefix AddSource_Type_ on the way out.
  const std::string add_item = ShipCodecBytes({0x08, 0x92, 0x4E}) + ShipCodecText(0x12, "r") + ShipCodecText(0x1A, "g") +
                               ShipCodecText(0x22, "AddSource_Type_web") + ShipCodecText(0x2A, "hi");
  im::AddFriendParam plain = add;
  plain.add_source = "";
  plain.add_type = 5;
  const std::string plain_item = ShipCodecBytes({0x08, 0x92, 0x4E}) + ShipCodecText(0x12, "r") + ShipCodecText(0x1A, "g") +
                                 ShipCodecText(0x22, "AddSource_Type_Unknow") + ShipCodecText(0x2A, "hi");
  im::FriendResponse reject;
  reject.tiny_id = 10002;
  reject.response_type = 3;
  // The unset remark is still written, as field 2 with length 0 (12 00), and response type 3
  // becomes the word for a rejection.
  const std::string reject_item = ShipCodecBytes({0x08, 0x92, 0x4E}) + ShipCodecText(0x12, "") + ShipCodecText(0x22, "Response_Action_Reject");
  const std::string self = ShipCodecBytes({0x08, 0x91, 0x4E});
  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
  };
  // The sender's own id comes first in these bodies. Repeated ids get a key each, 10 92 4E 10 93
  // 4E, and are not packed behind one key and a length.
  const Case cases[] = {
      {"add both", ShipCodecOf(FriendShipCodec::EncodeAddFriendRequest(10001, add)),
       self + ShipCodecText(0x12, add_item) + ShipCodecText(0x1A, "Add_Type_Both")},
      // An unknown type leaves field 3 out; an empty source is "Unknow".
      {"add other type", ShipCodecOf(FriendShipCodec::EncodeAddFriendRequest(10001, plain)), self + ShipCodecText(0x12, plain_item)},
      // No item field 3.
      {"reject", ShipCodecOf(FriendShipCodec::EncodeRespondFriendApplicationRequest(10001, reject)),
       self + ShipCodecText(0x12, reject_item)},
      {"delete both", ShipCodecOf(FriendShipCodec::EncodeDeleteFriendsRequest(10001, 2, {10002, 10003})),
       self + ShipCodecBytes({0x10, 0x92, 0x4E, 0x10, 0x93, 0x4E}) + ShipCodecText(0x1A, "Delete_Type_Both")},
      // The server's spelling of the single check.
      {"check single", ShipCodecOf(FriendShipCodec::EncodeCheckFriendsRequest(10001, 1, {10002})),
       self + ShipCodecBytes({0x10, 0x92, 0x4E}) + ShipCodecText(0x1A, "CheckResult_Type_Singal")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  // A source that already has the prefix is passed through, so it does not get a second one.
  EXPECT_EQ(FriendShipCodec::AddSourceWord("AddSource_Type_app"), "AddSource_Type_app");
}

TEST(FriendShipCodecTest, AnswersGivePerUserResults) {
  // Check: bob both ways; carol with a word nobody knows; 1001 absent.
  const std::string bob = ShipCodecBytes({0x08, 0x92, 0x4E}) + ShipCodecText(0x12, "CheckResult_Type_BothWay") + ShipCodecBytes({0x18, 0x00});
  const std::string carol = ShipCodecBytes({0x08, 0x93, 0x4E}) + ShipCodecText(0x12, "Whatever") + ShipCodecBytes({0x18, 0x07}) +
                            ShipCodecText(0x22, "no");
  std::vector<im::FriendCheckResult> checks;
  ASSERT_EQ(FriendShipCodec::DecodeCheckFriendsResponse(ShipCodecBuffer(ShipCodecText(0x0A, bob) + ShipCodecText(0x0A, carol)), &checks).code,
            0);
  ASSERT_EQ(checks.size(), 2u);
  // Two levels of result are kept apart: the status code 0 covers the answer as a whole, while
  // carol's own entry reports 7. A relation word that is not known gives relation 0 and does not
  // fail the decoding.
  EXPECT_EQ(checks[0].relation_type, 3);
  EXPECT_EQ(checks[1].relation_type, 0);
  EXPECT_EQ(checks[1].result_code, 7u);
  EXPECT_EQ(checks[1].result_info, "no");

  im::FriendOperationResult added;
  // The add answer has its code in field 2 (10 05) and its text in field 3, one lower than in the
  // check answer above, so the two can't share one item layout.
  ASSERT_EQ(FriendShipCodec::DecodeAddFriendResponse(
                ShipCodecBuffer(ShipCodecText(0x0A, ShipCodecBytes({0x08, 0x92, 0x4E, 0x10, 0x05}) + ShipCodecText(0x1A, "x"))), &added)
                .code,
            0);
  EXPECT_EQ(added.tiny_id, 10002u);
  EXPECT_EQ(added.result_code, 5u);

  std::vector<im::FriendOperationResult> deleted;
  // Field 1 announces five bytes and one follows. The cut-off body must end in a decode error.
  const relationship_wire::Status failed =
      FriendShipCodec::DecodeDeleteFriendsResponse(ShipCodecBuffer(ShipCodecBytes({0x0A, 0x05, 0x01})), &deleted);
  EXPECT_EQ(failed.code, 6001);
  EXPECT_EQ(failed.message, "decode response failed");
  // C8 3E is the two-byte key of field 1001: 0x48 + 0x3E * 128 = 8008 = 1001 * 8, a number, here
  // 9. D2 3E is 8018 = 1002 * 8 + 2, the text "e". The server's refusal is passed on as it is, and
  // the output list stays empty.
  const relationship_wire::Status refused = FriendShipCodec::DecodeDeleteFriendsResponse(
      ShipCodecBuffer(ShipCodecBytes({0xC8, 0x3E, 0x09, 0xD2, 0x3E, 0x01, 'e'})), &deleted);
  EXPECT_EQ(refused.code, 9);
  EXPECT_EQ(refused.message, "e");
  EXPECT_TRUE(deleted.empty());
}

TEST(FriendShipCodecTest, BlacklistBodiesAndPages) {
  // 1000 = E8 07; the page size is always 1000.
  EXPECT_EQ(ShipCodecOf(FriendBlacklistCodec::EncodeGetBlackListRequest(10001, 1000, 4)),
            ShipCodecBytes({0x08, 0x91, 0x4E, 0x10, 0xE8, 0x07, 0x18, 0xE8, 0x07, 0x20, 0x04}));
  EXPECT_EQ(ShipCodecOf(FriendBlacklistCodec::EncodeBlackListRequest(10001, {10002, 10003})),
            ShipCodecBytes({0x08, 0x91, 0x4E, 0x10, 0x92, 0x4E, 0x10, 0x93, 0x4E}));
  // Starts with an id already in place to show that the decoder appends, which lets a caller
  // gather several pages in one vector. The two counters start at 9, so 1000 and 4 prove that they
  // were overwritten.
  std::vector<uint64_t> tiny_ids{10009};
  uint64_t first = 9;
  uint64_t second = 9;
  const std::string page = ShipCodecText(0x0A, ShipCodecBytes({0x08, 0x92, 0x4E})) + ShipCodecBytes({0x10, 0xE8, 0x07, 0x18, 0x04});
  ASSERT_EQ(FriendBlacklistCodec::DecodeGetBlackListResponse(ShipCodecBuffer(page), &tiny_ids, &first, &second).code, 0);
  EXPECT_EQ(tiny_ids, (std::vector<uint64_t>{10009, 10002}));
  EXPECT_EQ(first, 1000u);
  EXPECT_EQ(second, 4u);
}

TEST(FriendShipCodecTest, FriendGroupBodiesAndResults) {
  const std::string self = ShipCodecBytes({0x08, 0x91, 0x4E});
  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
  };
  // Empty inputs leave their field out: without names the get body ends after the type word, and a
  // member change writes no field 3. The zero in field 2 of the get body is written out (10 00).
  // For members, false selects the word Update_Type_Delete, nested with the id in field 4.
  const Case cases[] = {
      {"get", ShipCodecOf(FriendGroupCodec::EncodeGetFriendGroupRequest(10001, {"a"})),
       self + ShipCodecBytes({0x10, 0x00}) + ShipCodecText(0x1A, "Need_Friend_Type_Yes") + ShipCodecText(0x22, "a")},
      {"get all", ShipCodecOf(FriendGroupCodec::EncodeGetFriendGroupRequest(10001, {})),
       self + ShipCodecBytes({0x10, 0x00}) + ShipCodecText(0x1A, "Need_Friend_Type_Yes")},
      {"create", ShipCodecOf(FriendGroupCodec::EncodeCreateFriendGroupRequest(10001, "a", {10002})),
       self + ShipCodecText(0x12, "a") + ShipCodecBytes({0x18, 0x92, 0x4E})},
      {"delete", ShipCodecOf(FriendGroupCodec::EncodeDeleteFriendGroupRequest(10001, {"a", "b"})),
       self + ShipCodecText(0x12, "a") + ShipCodecText(0x12, "b")},
      // A rename carries no member; a member change no new name.
      {"rename", ShipCodecOf(FriendGroupCodec::EncodeModifyFriendGroupRequest(10001, "a", "b", {}, true)),
       self + ShipCodecText(0x12, "a") + ShipCodecText(0x1A, "b")},
      {"remove member", ShipCodecOf(FriendGroupCodec::EncodeModifyFriendGroupRequest(10001, "a", "", {10002}, false)),
       self + ShipCodecText(0x12, "a") + ShipCodecText(0x22, ShipCodecBytes({0x08, 0x92, 0x4E}) + ShipCodecText(0x12, "Update_Type_Delete"))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

  // The update answer numbers its code 3 and its text 4.
  std::vector<im::FriendOperationResult> results;
  ASSERT_EQ(FriendGroupCodec::DecodeModifyFriendGroupResponse(
                ShipCodecBuffer(ShipCodecText(0x0A, ShipCodecBytes({0x08, 0x92, 0x4E, 0x18, 0x06}) + ShipCodecText(0x22, "x"))), &results)
                .code,
            0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result_code, 6u);
  EXPECT_EQ(results[0].result_info, "x");
  std::vector<im::FriendGroup> groups;
  // The name is nested in the group's item, and the two member ids repeat key 18. They must come
  // out in the order they were sent.
  ASSERT_EQ(FriendGroupCodec::DecodeGetFriendGroupResponse(
                ShipCodecBuffer(ShipCodecText(0x0A, ShipCodecText(0x0A, "g") + ShipCodecBytes({0x18, 0x92, 0x4E, 0x18, 0x93, 0x4E}))), &groups)
                .code,
            0);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].group_name, "g");
  EXPECT_EQ(groups[0].friend_tiny_id_list, (std::vector<uint64_t>{10002, 10003}));
}

}  // namespace
