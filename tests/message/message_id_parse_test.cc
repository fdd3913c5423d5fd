// Message-ID strings as the local lookup reads them: "<sender>-<client
// time>-<random>", the sender a tiny ID in decimal or a user ID that may
// itself hold "-"; numbers with automatic base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/query/message_query.h"

namespace {

TEST(MessageIDParseTest, SenderClientTimeAndRandomComeFromTheParts) {
  struct Case {
    const char* id;
    bool parsed;
    const char* sender;
    uint64_t tiny_id;
    uint64_t client_time;
    uint64_t random;
  };
  const std::vector<Case> cases = {
      {"123456-1700000000-42", true, "123456", 123456, 1700000000, 42},
      // A user ID with hyphens: everything before the last two parts.
      {"ann-marie-1700000000-42", true, "ann-marie", 0, 1700000000, 42},
      // Digits of at most 9999 stay a sender user ID; the tiny ID is read
      // all the same and the converter is not asked (IsValidTinyID).
      {"9999-5-6", true, "9999", 9999, 5, 6},
      // Automatic base: hexadecimal and octal; reading stops at a stray
      // character.
      {"alice-0x10-010", true, "alice", 0, 16, 8},
      {"alice-12abc-7", true, "alice", 0, 12, 7},
      {"alice-1", false, "", 0, 0, 0},
      {"nothing", false, "", 0, 0, 0},
      {"", false, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    im::MessageKey key;
    EXPECT_EQ(MessageQuery::ParseMessageID(c.id, &key), c.parsed) << c.id;
    if (!c.parsed) continue;
    EXPECT_EQ(key.sender_user_id, c.sender) << c.id;
    EXPECT_EQ(key.sender_tiny_id, c.tiny_id) << c.id;
    EXPECT_EQ(key.client_time, c.client_time) << c.id;
    EXPECT_EQ(key.random, c.random) << c.id;
  }
}

}  // namespace
