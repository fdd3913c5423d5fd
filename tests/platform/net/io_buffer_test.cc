/*
 * Checks the size, data pointer and offset rules of the reference-counted I/O buffers by building
 * several kinds and reading them back. The growable and drainable buffers are each driven through
 * one sequence of changes, so a check depends on the state left by the steps before it. Sizes and
 * offsets out of range are expected to be clamped, not refused.
 */
#include "platform/net/io_buffer.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/drainable_io_buffer.h"
#include "platform/net/growable_io_buffer.h"
#include "platform/net/io_buffer_with_size.h"
#include "platform/net/string_io_buffer.h"
#include "platform/net/wrapped_io_buffer.h"

namespace net {
namespace {

TEST(IOBufferTest, SizedAndStringBuffers) {
  auto sized = base::MakeRefCounted<IOBufferWithSize>(16);
  EXPECT_EQ(sized->size(), 16);
  ASSERT_NE(sized->data(), nullptr);
  EXPECT_EQ(sized->span().size(), 16u);
  // A negative size gives an empty buffer; nothing is reported to the caller.
  EXPECT_EQ(base::MakeRefCounted<IOBuffer>(-5)->size(), 0);
  EXPECT_EQ(base::MakeRefCounted<IOBuffer>()->data(), nullptr);

  // The explicit length 6 keeps the embedded NUL; built from the bare literal, the string would
  // end after "he".
  auto text = base::MakeRefCounted<StringIOBuffer>(std::string("he\0llo", 6));
  EXPECT_EQ(text->size(), 6);
  EXPECT_EQ(std::string(text->data(), 6), std::string("he\0llo", 6));

  const char bytes[] = "abc";
  auto wrapped = base::MakeRefCounted<WrappedIOBuffer>(bytes, 3);
  // Compares pointers, not text: the wrapper must point at the caller's array, so that array has
  // to outlive it.
  EXPECT_EQ(wrapped->data(), bytes);
  EXPECT_EQ(wrapped->size(), 3);
}

TEST(IOBufferTest, GrowableKeepsBytesAndOffset) {
  auto buffer = base::MakeRefCounted<GrowableIOBuffer>();
  EXPECT_EQ(buffer->capacity(), 0);
  EXPECT_EQ(buffer->RemainingCapacity(), 0);
  buffer->SetCapacity(4);
  std::memcpy(buffer->data(), "abcd", 4);
  buffer->set_offset(3);
  EXPECT_EQ(buffer->RemainingCapacity(), 1);
  // size() counts from the offset, not from the start: capacity 4 less offset 3 leaves 1.
  EXPECT_EQ(buffer->size(), 1);
  EXPECT_EQ(buffer->data(), buffer->StartOfBuffer() + 3);
  EXPECT_EQ(std::string(buffer->span_before_offset().data(), 3), "abc");

  // Doubling keeps what was read and the offset.
  buffer->SetCapacity(8);
  EXPECT_EQ(buffer->offset(), 3);
  EXPECT_EQ(buffer->RemainingCapacity(), 5);
  EXPECT_EQ(std::string(buffer->StartOfBuffer(), 4), "abcd");
  EXPECT_EQ(buffer->data(), buffer->StartOfBuffer() + 3);

  // Shrinking below the offset pulls the offset back.
  buffer->SetCapacity(2);
  EXPECT_EQ(buffer->offset(), 2);
  EXPECT_EQ(buffer->RemainingCapacity(), 0);
  EXPECT_EQ(std::string(buffer->StartOfBuffer(), 2), "ab");
  buffer->set_offset(99);
  EXPECT_EQ(buffer->offset(), 2);
  buffer->set_offset(-1);
  EXPECT_EQ(buffer->offset(), 0);
  buffer->SetCapacity(0);
  EXPECT_EQ(buffer->StartOfBuffer(), nullptr);
  EXPECT_EQ(buffer->size(), 0);
}

TEST(IOBufferTest, DrainableConsumesFromTheFront) {
  auto base_buffer = base::MakeRefCounted<StringIOBuffer>("0123456789");
  // Only the first 8 of the 10 bytes can be drained, so "89" must not show up below.
  auto drain = base::MakeRefCounted<DrainableIOBuffer>(base_buffer, 8);
  // The drainable buffer keeps the base alive on its own.
  base_buffer = nullptr;
  EXPECT_EQ(drain->BytesRemaining(), 8);
  EXPECT_EQ(drain->size(), 8);
  drain->DidConsume(3);
  EXPECT_EQ(drain->BytesConsumed(), 3);
  EXPECT_EQ(drain->BytesRemaining(), 5);
  EXPECT_EQ(drain->size(), 5);
  EXPECT_EQ(std::string(drain->data(), drain->BytesRemaining()), "34567");
  // SetOffset() is absolute, unlike DidConsume(): it moves back from 3 to 1, which leaves 8 - 1 =
  // 7 bytes.
  drain->SetOffset(1);
  EXPECT_EQ(std::string(drain->data(), drain->BytesRemaining()), "1234567");
  drain->DidConsume(1000);
  EXPECT_EQ(drain->BytesRemaining(), 0);
  EXPECT_EQ(drain->BytesConsumed(), 8);
  drain->DidConsume(-1000);
  EXPECT_EQ(drain->BytesConsumed(), 0);
  drain->DidConsume(INT32_MAX);
  EXPECT_EQ(drain->BytesConsumed(), 8);

  // A size past the end of the base buffer is cut to the base.
  auto wide = base::MakeRefCounted<DrainableIOBuffer>(base::MakeRefCounted<IOBuffer>(4), 100);
  EXPECT_EQ(wide->BytesRemaining(), 4);
  auto none = base::MakeRefCounted<DrainableIOBuffer>(nullptr, 10);
  EXPECT_EQ(none->BytesRemaining(), 0);
}

}  // namespace
}  // namespace net
