/*
 * Pins down how a raw byte buffer grows and how copy-on-write handles share storage. The handle
 * tests compare cdata() addresses: equal addresses mean two handles look at the same bytes,
 * different ones mean a private copy was made. Content is then read back from both holders, so a
 * change that leaks into the other one shows up. Slices follow the same rules, with an offset and
 * a length of their own.
 */
#include "core/foundation/buffer/byte_buffer.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

namespace im::basic {
namespace {

// cdata() is null for a handle without storage, and a std::string must not be built from a null
// pointer, so an empty handle is answered before the pointer is used.
std::string BufferContent(const NQCopyOnWriteBuffer& b) {
  return b.empty() ? std::string() : std::string(reinterpret_cast<const char*>(b.cdata()), b.size());
}

TEST(ByteBufferTest, GrowthWithAndWithoutHeadroom) {
  const char ten[] = "0123456789";
  {
    ByteBuffer b(ten, 10);
    EXPECT_EQ(b.capacity(), 10u);
    b.AppendData("x", 1);  // 10 + 5 > 11: grows by half
    EXPECT_EQ(b.capacity(), 15u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.size()), "0123456789x");
  }
  {
    ByteBuffer b(ten, 10);
    std::string twenty(20, 'y');
    b.AppendData(twenty.data(), twenty.size());  // 15 < 30: exactly what is needed
    EXPECT_EQ(b.capacity(), 30u);
    EXPECT_EQ(b.size(), 30u);
  }
  {
    ByteBuffer b(ten, 10);
    b.EnsureCapacity(11);  // never headroom
    EXPECT_EQ(b.capacity(), 11u);
    EXPECT_EQ(b.size(), 10u);
    // Size 11 fits the capacity just made, so this exposes the byte at index 10, which was never
    // written here.
    b.SetSize(11);
    EXPECT_EQ(b.data()[10], 0);  // zero after a growth
    b.Clear();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.capacity(), 11u);
  }
  {
    ByteBuffer b(3, 8);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b.capacity(), 8u);
    // The loop goes to index 8, one past the capacity of 8: a zero byte is expected behind the
    // storage as well.
    for (size_t i = 0; i <= 8; ++i) EXPECT_EQ(b.data()[i], 0) << i;
  }
}

TEST(ByteBufferTest, AppendPartOfItselfAcrossAGrowth) {
  ByteBuffer b("abcd", 4);
  // The source lies inside the storage that the growth replaces, so it must be read before the old
  // block is released. 4 + 3 bytes give "abcdbcd"; the next append doubles that to 14 bytes.
  b.AppendData(b.data() + 1, 3);
  b.AppendData(b.data(), b.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.size()), "abcdbcdabcdbcd");
}

TEST(NQCopyOnWriteBufferTest, EmptyHandles) {
  NQCopyOnWriteBuffer none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_EQ(none.cdata(), nullptr);
  for (const NQCopyOnWriteBuffer& b :
       {NQCopyOnWriteBuffer(size_t{0}), NQCopyOnWriteBuffer(size_t{0}, size_t{0}), NQCopyOnWriteBuffer("x", 0),
        NQCopyOnWriteBuffer("x", 0, 0)}) {
    EXPECT_EQ(b.cdata(), nullptr);
  }
  NQCopyOnWriteBuffer with_capacity("x", 0, 4);  // capacity alone makes storage
  EXPECT_NE(with_capacity.cdata(), nullptr);
  EXPECT_TRUE(with_capacity.empty());

  none.SetSize(0);
  EXPECT_EQ(none.cdata(), nullptr);
  none.Clear();
  none.SetData("abc", 0);
  EXPECT_EQ(none.cdata(), nullptr);
  // A handle without storage has to create it here, whereas SetSize(0) above leaves it without.
  none.SetSize(5);
  EXPECT_EQ(none.size(), 5u);

  NQCopyOnWriteBuffer grow;
  grow.EnsureCapacity(7);
  EXPECT_EQ(grow.capacity(), 7u);
  EXPECT_TRUE(grow.empty());
  NQCopyOnWriteBuffer append;
  append.AppendData("abc", 3);
  EXPECT_EQ(BufferContent(append), "abc");
}

TEST(NQCopyOnWriteBufferTest, CopiesShareUntilModified) {
  NQCopyOnWriteBuffer source("hello", 5);
  NQCopyOnWriteBuffer copy = source;
  EXPECT_EQ(copy.cdata(), source.cdata());

  // Writing through data() does not unshare: both see it.
  copy.data()[0] = 'j';
  EXPECT_EQ(BufferContent(source), "jello");

  // An append needs private storage first, so the source keeps "jello", including the 'j' written
  // through the other handle.
  copy.AppendData(" world", 6);
  EXPECT_NE(copy.cdata(), source.cdata());
  EXPECT_EQ(BufferContent(source), "jello");
  EXPECT_EQ(BufferContent(copy), "jello world");

  // Each modifying operation leaves the other holder intact.
  struct Case {
    const char* name;
    void (*modify)(NQCopyOnWriteBuffer&);
    std::string expect;
  };
  // The shared content is "jello". EnsureCapacity changes no byte yet must still give the holder
  // storage of its own.
  const Case cases[] = {
      {"SetData", [](NQCopyOnWriteBuffer& b) { b.SetData("xy", 2); }, "xy"},
      {"SetSize", [](NQCopyOnWriteBuffer& b) { b.SetSize(2); }, "je"},
      {"EnsureCapacity", [](NQCopyOnWriteBuffer& b) { b.EnsureCapacity(100); }, "jello"},
      {"Clear", [](NQCopyOnWriteBuffer& b) { b.Clear(); }, ""},
  };
  for (const Case& c : cases) {
    NQCopyOnWriteBuffer holder = source;
    c.modify(holder);
    EXPECT_EQ(BufferContent(holder), c.expect) << c.name;
    EXPECT_EQ(BufferContent(source), "jello") << c.name;
    EXPECT_NE(holder.cdata(), source.cdata()) << c.name;
  }

  // Shared SetData keeps the old capacity in the new private storage.
  NQCopyOnWriteBuffer wide("abc", 3, 64);
  NQCopyOnWriteBuffer other = wide;
  other.SetData("z", 1);
  EXPECT_EQ(other.capacity(), 64u);
}

TEST(NQCopyOnWriteBufferTest, SoleOwnerModifiesInPlaceAndAppendsAmortised) {
  NQCopyOnWriteBuffer b("abc", 3, 16);
  const uint8_t* before = b.cdata();
  // The new sizes 4, 2 and 0 fit the capacity of 16 and nobody shares the storage, so the address
  // must not move.
  b.SetData("defg", 4);
  b.SetSize(2);
  b.Clear();
  EXPECT_EQ(b.cdata(), before);
  EXPECT_EQ(b.capacity(), 16u);

  NQCopyOnWriteBuffer grown;
  size_t reallocations = 0;
  const uint8_t* last = nullptr;
  for (int i = 0; i < 10000; ++i) {
    grown.AppendData("x", 1);
    if (grown.cdata() != last) ++reallocations;
    last = grown.cdata();
  }
  EXPECT_EQ(grown.size(), 10000u);
  // Growing by half gives capacities 1, 2, 3, 4, 6, 9, 13 and so on, passing 10000 at the 24th
  // allocation; 40 leaves slack, but growth by a fixed small step would exceed it.
  EXPECT_LT(reallocations, 40u);
}

TEST(NQCopyOnWriteBufferTest, MoveAssignAndSelfAssign) {
  NQCopyOnWriteBuffer a("abc", 3);
  NQCopyOnWriteBuffer& alias = a;
  a = alias;
  EXPECT_EQ(BufferContent(a), "abc");
  NQCopyOnWriteBuffer b(std::move(a));
  EXPECT_EQ(a.cdata(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(BufferContent(b), "abc");
  NQCopyOnWriteBuffer c("zz", 2);
  c = std::move(b);
  EXPECT_EQ(BufferContent(c), "abc");
  NQCopyOnWriteBuffer d = c;
  d = c;  // same storage: nothing changes
  EXPECT_EQ(d.cdata(), c.cdata());
  EXPECT_TRUE(d == c);
  // Equality goes by content: same length, different last byte.
  EXPECT_FALSE(d == NQCopyOnWriteBuffer("abd", 3));
}

TEST(NQCopyOnWriteBufferTest, SlicesShareUntilModified) {
  NQCopyOnWriteBuffer whole("head:body", 9);
  // From offset 5 there are 9 - 5 = 4 bytes left, so the requested 100 becomes 4.
  const NQCopyOnWriteBuffer body = whole.Slice(5, 100);  // size clamped
  EXPECT_EQ(BufferContent(body), "body");
  EXPECT_EQ(body.cdata(), whole.cdata() + 5);
  EXPECT_EQ(body.capacity(), 4u);
  EXPECT_EQ(BufferContent(body.Slice(1, 2)), "od");
  // Offsets of a nested slice add up: 5 + 1 = 6 from the start of the whole.
  EXPECT_EQ(body.Slice(1, 2).cdata(), whole.cdata() + 6);
  EXPECT_EQ(whole.Slice(0, 9).cdata(), whole.cdata());
  EXPECT_TRUE(whole.Slice(9, 1).empty());
  // An offset at the very end yields a handle without storage, not a pointer just past the last
  // byte.
  EXPECT_EQ(whole.Slice(9, 1).cdata(), nullptr);
  EXPECT_TRUE(NQCopyOnWriteBuffer().Slice(0, 1).empty());

  // A slice outlives the handle it came from.
  NQCopyOnWriteBuffer tail;
  {
    NQCopyOnWriteBuffer temporary("0123456789", 10);
    // The temporary dies at the closing brace, so the slice must hold a share of the storage
    // itself.
    tail = temporary.Slice(7, 3);
  }
  EXPECT_EQ(BufferContent(tail), "789");

  // Changing a slice copies its own bytes first; changing the whole leaves
  // the slice alone. Appending a slice's own bytes to it reads them before
  // they are released.
  struct Case {
    const char* name;
    void (*modify)(NQCopyOnWriteBuffer&);
    std::string expect;
  };
  const Case cases[] = {
      {"SetData", [](NQCopyOnWriteBuffer& b) { b.SetData(b.cdata() + 1, 2); }, "od"},
      {"AppendData", [](NQCopyOnWriteBuffer& b) { b.AppendData(b.cdata(), 2); }, "bodybo"},
      {"SetSize", [](NQCopyOnWriteBuffer& b) { b.SetSize(6); }, std::string("body\0\0", 6)},
      {"EnsureCapacity", [](NQCopyOnWriteBuffer& b) { b.EnsureCapacity(2); }, "body"},
      {"Clear", [](NQCopyOnWriteBuffer& b) { b.Clear(); }, ""},
  };
  for (const Case& c : cases) {
    NQCopyOnWriteBuffer source("head:body", 9);
    NQCopyOnWriteBuffer slice = source.Slice(5, 4);
    c.modify(slice);
    EXPECT_EQ(BufferContent(slice), c.expect) << c.name;
    EXPECT_EQ(BufferContent(source), "head:body") << c.name;
    // Even EnsureCapacity(2), below the slice's 4 bytes, has to detach it. After Clear the address
    // is left unchecked.
    if (!slice.empty()) { EXPECT_NE(slice.cdata(), source.cdata() + 5) << c.name; }

    NQCopyOnWriteBuffer other = source.Slice(5, 4);
    source.SetData("x", 1);
    EXPECT_EQ(BufferContent(other), "body") << c.name;
  }

  // A copied or moved slice stays a slice; a moved-from one is empty.
  NQCopyOnWriteBuffer slice = whole.Slice(0, 4);
  NQCopyOnWriteBuffer moved(std::move(slice));
  EXPECT_TRUE(slice.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(BufferContent(moved), "head");
  NQCopyOnWriteBuffer copy;
  copy = moved;
  EXPECT_EQ(BufferContent(copy), "head");
  // The target was a 4-byte slice; its old window must be replaced too, or this would read "head".
  copy = whole;
  EXPECT_EQ(BufferContent(copy), "head:body");
  EXPECT_TRUE(moved == NQCopyOnWriteBuffer("head", 4));
}

}  // namespace
}  // namespace im::basic
