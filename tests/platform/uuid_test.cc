/*
 * Checks that identifiers are 32 upper-case hex digits grouped 10-4-4-4-10, not the usual
 * 8-4-4-4-12, both for fixed bytes and for 10000 generated ones.
 */
#include "platform/system/uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace platform {
namespace {

bool HasUuidForm(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t position = i + 1;  // counted from 1
    const bool dash = position == 11 || position == 16 || position == 21 || position == 26;
    const char c = text[i];
    // Fails both for a dash out of place and for another character where a dash belongs.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

TEST(UuidTest, FormatWritesUpperCaseBytesInGroupsOfTenAndFour) {
  std::array<uint8_t, 16> bytes{};
  // Multiplying by 17 repeats the index in both hex digits, as in 10 * 17 = 0xAA, so a misplaced
  // byte shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 17);
  EXPECT_EQ(FormatUUID(bytes), "0011223344-5566-7788-99AA-BBCCDDEEFF");
  bytes.fill(0x0A);
  EXPECT_EQ(FormatUUID(bytes), "0A0A0A0A0A-0A0A-0A0A-0A0A-0A0A0A0A0A");
}

TEST(UuidTest, GeneratedIdentifiersHaveTheFormAndDoNotCollide) {
  std::unordered_set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    std::string id = GenerateUUID();
    ASSERT_TRUE(HasUuidForm(id)) << id;
    ASSERT_TRUE(seen.insert(id).second) << "repeated " << id;
  }
}

}  // namespace
}  // namespace platform
