// Empty texts and lists hold no storage: whatever made them empty (default
// construction, a move, a copy of an empty one, clearing), they behave as the
// empty value, and filling them again works.
#include <gtest/gtest.h>

#include <nerova/V2KEVContainers.h>
#include <nerova/V2KEVGroup.h>
#include <nerova/V2KEVString.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

TEST(EmptyValuesTest, EmptyStringsFromEveryRoadAreTheEmptyText) {
  V2KEVString filled("abc");
  V2KEVString moved(std::move(filled));
  V2KEVString assigned_from_empty("xyz");
  assigned_from_empty = V2KEVString();
  V2KEVString nul_only("", 0);
  V2KEVString null_text(static_cast<const char*>(nullptr));
  V2KEVString default_text;
  // |filled| was moved from.
  for (const V2KEVString* text : {&filled, &assigned_from_empty, &nul_only, &null_text, &default_text}) {
    EXPECT_TRUE(text->Empty());
    EXPECT_EQ(text->Size(), 0u);
    EXPECT_STREQ(text->CString(), "");
    EXPECT_EQ(*text, V2KEVString(""));
    EXPECT_FALSE(*text < V2KEVString());
    EXPECT_TRUE(*text < V2KEVString("a"));
  }
  EXPECT_EQ(moved, V2KEVString("abc"));
  EXPECT_FALSE(V2KEVString("a") < V2KEVString());
  // Filled again after being emptied.
  filled = "again";
  EXPECT_EQ(filled, V2KEVString("again"));
  moved = std::move(filled);
  EXPECT_EQ(moved, V2KEVString("again"));
  EXPECT_TRUE(filled.Empty());
  V2KEVString bytes(std::string("a\0b", 3).data(), 3);
  V2KEVString copy(bytes);
  EXPECT_EQ(copy.Size(), 3u);
  EXPECT_EQ(std::memcmp(copy.CString(), "a\0b", 3), 0);
}

TEST(EmptyValuesTest, EmptyListsAndMapsFillAndCopyLikeOthers) {
  NQV2KEVStringVector empty;
  NQV2KEVStringVector copy(empty);
  EXPECT_TRUE(copy.Empty());
  copy.PushBack("one");
  EXPECT_EQ(copy.Size(), 1u);
  copy = empty;
  EXPECT_TRUE(copy.Empty());
  copy.Clear();
  copy.PushBack("two");
  EXPECT_EQ(copy[0], V2KEVString("two"));

  NQV2KEVStringToV2KEVStringMap map;
  EXPECT_EQ(map.Get("k"), V2KEVString());
  EXPECT_EQ(map.Count("k"), 0u);
  EXPECT_EQ(map.Erase("k"), 0u);
  EXPECT_EQ(map.AllKeys().Size(), 0u);
  EXPECT_EQ(map.Size(), 0u);  // looking adds nothing
  map["k"] = "v";
  NQV2KEVStringToV2KEVStringMap map_copy(map);
  map = NQV2KEVStringToV2KEVStringMap();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map_copy.Get("k"), V2KEVString("v"));

  // Values that hold empty lists copy and assign as any other.
  V2KEVGroupMemberFullInfo member;
  member.customInfo.Insert("level", V2KEVBuffer(reinterpret_cast<const unsigned char*>("9"), 1));
  V2KEVGroupMemberFullInfo member_copy(member);
  member = V2KEVGroupMemberFullInfo();
  EXPECT_EQ(member.customInfo.Size(), 0u);
  EXPECT_EQ(member_copy.customInfo.Size(), 1u);
}

}  // namespace
