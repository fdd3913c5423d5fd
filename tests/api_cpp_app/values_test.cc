// The interface's strings, buffers, containers and query values, through
// the public headers only.
#include <gtest/gtest.h>

#include <nerova/V2KEVBuffer.h>
#include <nerova/V2KEVContainers.h>
#include <nerova/V2KEVMessageQuery.h>
#include <nerova/V2KEVString.h>

#include <cstdint>
#include <vector>

namespace {

// Builds the interface's value types from literals and checks what comes back, with no manager,
// login or engine involved. The tests share no state, so their order does not matter. The steps
// aim at null sources, embedded NULs, assignment from an object's own memory, growth while reading
// an own element, and copies that must not share blocks with their source.
TEST(V2KEVValuesTest, StringsKeepEveryByteAndOrderAsUnsignedBytes) {
  EXPECT_EQ(V2KEVString(nullptr).Size(), 0u);
  EXPECT_EQ(V2KEVString(nullptr, 5).Size(), 0u);
  EXPECT_STREQ(V2KEVString(nullptr, 5).CString(), "");

  // The NUL at index 2 counts as data: Size() is 5, while CString() read as C text stops after
  // "ab".
  const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
  V2KEVString five(bytes, 5);
  EXPECT_EQ(five.Size(), 5u);
  EXPECT_STREQ(five.CString(), "ab");
  V2KEVString copy(five);
  V2KEVString assigned;
  assigned = five;
  EXPECT_EQ(copy, five);
  EXPECT_EQ(assigned.Size(), 5u);
  EXPECT_NE(five, V2KEVString("ab"));
  const V2KEVString& same = assigned;
  // The reference makes this a self-assignment; releasing the old block before copying would lose
  // the five bytes.
  assigned = same;
  EXPECT_EQ(assigned, five);

  EXPECT_TRUE(V2KEVString("ab") < V2KEVString("abc"));
  // As unsigned bytes 0x7f is 127 and 0x80 is 128. Compared as signed char, 0x80 would be -128 and
  // sort first.
  EXPECT_TRUE(V2KEVString("a\x7f") < V2KEVString("a\x80"));
  EXPECT_FALSE(V2KEVString("a\x80") < V2KEVString("a\x7f"));
  EXPECT_FALSE(V2KEVString("abc") < V2KEVString("ab"));
  EXPECT_TRUE(V2KEVString("abc") < V2KEVString("abd"));

  // A text taken from the string itself survives the assignment.
  V2KEVString tail("hello");
  // The source points at index 1 of tail's own storage, so its bytes must be copied before that
  // storage is freed or overwritten.
  tail = tail.CString() + 1;
  EXPECT_STREQ(tail.CString(), "ello");
  tail[0] = 'E';
  EXPECT_EQ(tail, V2KEVString("Ello"));
}

TEST(V2KEVValuesTest, EmptyBuffersHoldNoBlock) {
  const unsigned char bytes[] = {1, 2, 3};
  EXPECT_EQ(V2KEVBuffer(nullptr, 10).Data(), nullptr);
  EXPECT_EQ(V2KEVBuffer(bytes, 0).Size(), 0u);
  V2KEVBuffer full(bytes, 3);
  V2KEVBuffer copy(full);
  EXPECT_NE(copy.Data(), full.Data());
  EXPECT_EQ(copy.Data()[2], 3);
  copy = V2KEVBuffer();
  EXPECT_EQ(copy.Size(), 0u);
  EXPECT_EQ(V2KEVBuffer(V2KEVBuffer()).Data(), nullptr);
}

TEST(V2KEVValuesTest, VectorsAreIndependentCopiesAndEraseKeepsOrder) {
  NQV2KEVStringVector list;
  list.PushBack("a");
  list.PushBack("b");
  list.PushBack("c");
  NQV2KEVStringVector copy(list);
  copy.PushBack("d");
  EXPECT_EQ(list.Size(), 3u);
  list.Erase(0);
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0], V2KEVString("b"));
  EXPECT_EQ(list[1], V2KEVString("c"));
  const NQV2KEVStringVector& same = list;
  list = same;
  EXPECT_EQ(list.Size(), 2u);
  // Appending an own element while the storage grows.
  for (int i = 0; i < 20; ++i) list.PushBack(list[0]);
  // Two items plus 20 appended make 22, so index 21 is the last one. It must be "b" even if growth
  // moved the element it was copied from.
  EXPECT_EQ(list[21], V2KEVString("b"));
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

// Lists of numbers or pointers keep their first items beside the list's
// header: growing past them, erasing, copying, assigning and refilling after
// a clear keep every item.
TEST(V2KEVValuesTest, SmallItemListsGrowPastTheirFirstBlock) {
  NQV2KEVUInt64Vector list;
  for (uint64_t i = 0; i < 6; ++i) list.PushBack(i * 10);
  // Drops 10 from 0, 10, 20, 30, 40, 50, which leaves the five values in expected.
  list.Erase(1);
  NQV2KEVUInt64Vector copy(list);
  NQV2KEVUInt64Vector assigned;
  // The 7 gives the assignment something to replace; appending to it would leave six items.
  assigned.PushBack(7);
  assigned = list;
  list.Clear();
  // The first pass finds the list empty and stores 99; the next two append item 0 again, giving
  // 99, 99, 99. The copies taken before Clear() must not change.
  for (uint64_t i = 0; i < 3; ++i) list.PushBack(list.Size() == 0 ? 99 : list[0]);
  const std::vector<uint64_t> expected = {0, 20, 30, 40, 50};
  for (const NQV2KEVUInt64Vector* each : {&copy, &assigned}) {
    ASSERT_EQ(each->Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*each)[i], expected[i]);
  }
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_EQ(list[2], 99u);
}

TEST(V2KEVValuesTest, MapsNeverOverwriteOnInsertAndListKeysInByteOrder) {
  NQV2KEVStringToV2KEVStringMap map;
  EXPECT_TRUE(map.Insert("b", "1"));
  EXPECT_FALSE(map.Insert("b", "2"));
  EXPECT_EQ(map.Get("b"), V2KEVString("1"));
  // Looking up a missing key gives an empty value and must not add the key, which the count of 0
  // confirms. operator[] below does add it.
  EXPECT_TRUE(map.Get("x").Empty());
  EXPECT_EQ(map.Count("x"), 0u);
  map["a"];
  EXPECT_EQ(map.Count("a"), 1u);
  map.Insert("ab", "3");
  NQV2KEVStringVector keys = map.AllKeys();
  ASSERT_EQ(keys.Size(), 3u);
  EXPECT_EQ(keys[0], V2KEVString("a"));
  EXPECT_EQ(keys[1], V2KEVString("ab"));
  EXPECT_EQ(keys[2], V2KEVString("b"));
  NQV2KEVStringToint64_tMap counters;
  EXPECT_EQ(counters.Get("none"), 0);
  EXPECT_EQ(map.Erase("b"), 1u);
  EXPECT_EQ(map.Erase("b"), 0u);
}

// The query and result values of the message manager: their defaults, and
// copies that own their lists (built and copied by the library).
TEST(V2KEVValuesTest, MessageQueryValuesDefaultsAndDeepCopies) {
  const V2KEVMessageListGetOption option;
  EXPECT_EQ(option.getType, V2KEV_GET_CLOUD_OLDER_MSG);
  EXPECT_EQ(option.lastMsg, nullptr);
  EXPECT_EQ(option.count, 0u);
  const V2KEVMessageReactionUserResult users;
  EXPECT_TRUE(users.isFinished);
  EXPECT_EQ(users.nextSeq, 0u);
  const V2KEVGroupMessageReadMemberList members;
  EXPECT_FALSE(members.isFinished);
  const V2KEVMessageSearchParam param;
  EXPECT_EQ(param.keywordListMatchType, V2KEV_KEYWORD_LIST_MATCH_TYPE_OR);
  EXPECT_EQ(param.searchTimePosition, 0u);

  V2KEVMessageSearchResult result;
  V2KEVMessageSearchResultItem item;
  item.conversationID = "c2c_bob";
  V2KEVMessage message;
  auto* text = new V2KEVTextElem();
  text->text = "hit";
  message.elemList.PushBack(text);
  item.messageList.PushBack(message);
  result.messageSearchResultItems.PushBack(item);
  V2KEVMessageSearchResult copy = result;
  // elemList holds pointers, so a copy that merely took over the pointer would read "changed" too.
  // The copy has to clone the element through three nested lists: result items, messages and
  // elements.
  static_cast<V2KEVTextElem*>(result.messageSearchResultItems[0].messageList[0].elemList[0])->text = "changed";
  EXPECT_STREQ(
      static_cast<V2KEVTextElem*>(copy.messageSearchResultItems[0].messageList[0].elemList[0])->text.CString(), "hit");
  V2KEVMessageReactionResult reaction;
  reaction.reactionList.PushBack(V2KEVMessageReaction());
  NQV2KEVMessageReactionResultVector reactions;
  reactions.PushBack(reaction);
  EXPECT_EQ(NQV2KEVMessageReactionResultVector(reactions)[0].reactionList.Size(), 1u);
}

}  // namespace
