// V2KEVString as an app uses it: ownership across copies and moves, bytes
// with NULs, the byte-wise order, indexing (including an empty string), and
// borrowed bytes that a write or a move must never reach.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/cpp/values/kev_string_borrow.h"
#include "nerova/V2KEVString.h"

namespace {

// Takes the length from Size(): a string built from CString() alone would end at the first NUL and
// hide lost bytes.
std::string Bytes(const V2KEVString& s) { return std::string(s.CString(), s.Size()); }

TEST(V2KEVStringTest, CopiesOwnTheirBytesAndMovesLeaveTheSourceEmpty) {
  V2KEVString a("hello");
  V2KEVString b(a);
  // The write comes after the copy, so storage shared by the two would show up as "jello" in a as
  // well.
  b[0] = 'j';
  EXPECT_EQ(Bytes(a), "hello");
  EXPECT_EQ(Bytes(b), "jello");

  V2KEVString c(std::move(b));
  EXPECT_EQ(Bytes(c), "jello");
  EXPECT_TRUE(b.Empty());  // NOLINT(bugprone-use-after-move): moved-from is specified empty
  EXPECT_STREQ(b.CString(), "");

  const char with_nul[] = {'a', '\0', 'b'};
  // The array has no terminator, so the length has to be passed: sizeof gives 3, counting the NUL.
  V2KEVString d(with_nul, sizeof(with_nul));
  EXPECT_EQ(d.Size(), 3u);
  EXPECT_EQ(Bytes(d), std::string(with_nul, 3));
  EXPECT_NE(d, V2KEVString("a"));
}

TEST(V2KEVStringTest, OrderIsByteWiseWithPrefixesFirst) {
  // The rows with \xff tell unsigned from signed order: as a byte it is 255 and sorts after 'a'
  // (97), as a signed char it would be -1 and sort before.
  struct Case {
    const char* left;
    const char* right;
    bool less;
  } cases[] = {
      {"", "", false}, {"", "a", true}, {"a", "", false}, {"ab", "abc", true},
      {"abc", "ab", false}, {"a", "b", true}, {"\xff", "a", false}, {"a", "\xff", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(V2KEVString(c.left) < V2KEVString(c.right), c.less) << '"' << c.left << "\" < \"" << c.right << '"';
  }
}

TEST(V2KEVStringTest, IndexingAnEmptyStringNamesItsTerminator) {
  V2KEVString empty;
  EXPECT_EQ(empty[0], '\0');
  V2KEVString moved_from("x");
  V2KEVString taken(std::move(moved_from));
  EXPECT_EQ(moved_from[0], '\0');  // NOLINT(bugprone-use-after-move)
  V2KEVString text("ab");
  EXPECT_EQ(text[2], '\0');
}

TEST(V2KEVStringTest, BorrowedBytesAreNeverWrittenOrTakenAway) {
  const std::string record = "record";
  V2KEVString borrowed;
  KEVStringBorrow::Borrow(&borrowed, record);
  ASSERT_TRUE(KEVStringBorrow::IsBorrowed(borrowed));
  EXPECT_EQ(borrowed.CString(), record.data());

  // The target needs its own copy, because the bytes still belong to record.
  V2KEVString moved(std::move(borrowed));
  EXPECT_FALSE(KEVStringBorrow::IsBorrowed(moved));
  EXPECT_NE(moved.CString(), record.data());
  EXPECT_EQ(Bytes(moved), "record");

  V2KEVString written;
  KEVStringBorrow::Borrow(&written, record);
  // The string has to detach from record before the write, or the 'R' would land in record's
  // buffer.
  written[0] = 'R';
  EXPECT_EQ(Bytes(written), "Record");
  EXPECT_EQ(record, "record");
}

}  // namespace
