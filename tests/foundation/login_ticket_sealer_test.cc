// Sealing a ticket's secrets at rest: the round trip, and every way a sealed
// value can fail to open (another key, changed bytes, another account).
#include "core/foundation/ticket/login_ticket_sealer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using KeySource = LoginTicketSealer::KeySource;

// The identity without any secrets, as Open needs it: the ticket passed in must already name the
// account, since a different user id, tiny id or app id makes opening fail.
LoginUserTicket Account() {
  LoginUserTicket t;
  t.sdk_app_id = 1400000001;
  t.user_id = "alice";
  t.tiny_id = 144115200000000001ull;
  return t;
}

LoginUserTicket Filled() {
  LoginUserTicket t = Account();
  t.a2 = "A2-SECRET";
  t.d2 = "D2-SECRET";
  // The value starts with a zero byte, so its length is given: 2 bytes, the 9 of "key-bytes" and 1
  // more make 12. Without it the string would come out empty.
  t.d2_key = std::string("\x00\x01key-bytes\xff", 12);
  return t;
}

const std::string kSealerKey = LoginTicketSealer::DeriveKey("app-database-key");

TEST(LoginTicketSealerTest, SealsWithAFreshNonceAndOpensForTheSameAccount) {
  ASSERT_EQ(kSealerKey.size(), LoginTicketSealer::kKeyLength);
  EXPECT_EQ(LoginTicketSealer::DeriveKey("app-database-key"), kSealerKey);
  EXPECT_NE(LoginTicketSealer::DeriveKey("another-key"), kSealerKey);
  EXPECT_TRUE(LoginTicketSealer::DeriveKey("").empty());

  const std::string sealed = LoginTicketSealer::Seal(kSealerKey, KeySource::kInstallationKey, Filled());
  ASSERT_FALSE(sealed.empty());
  // The last entry is the printable middle of d2_key, because a C string cannot carry its leading
  // zero byte.
  for (const char* secret : {"A2-SECRET", "D2-SECRET", "key-bytes"}) {
    EXPECT_EQ(sealed.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(LoginTicketSealer::SourceOf(sealed), KeySource::kInstallationKey);
  // A new nonce for every seal: the same ticket never seals to the same bytes.
  EXPECT_NE(LoginTicketSealer::Seal(kSealerKey, KeySource::kInstallationKey, Filled()), sealed);

  LoginUserTicket opened = Account();
  ASSERT_TRUE(LoginTicketSealer::Open(kSealerKey, sealed, &opened));
  EXPECT_EQ(opened.a2, "A2-SECRET");
  EXPECT_EQ(opened.d2, "D2-SECRET");
  EXPECT_EQ(opened.d2_key, std::string("\x00\x01key-bytes\xff", 12));

  // Empty secrets seal and open as empty.
  LoginUserTicket empty = Account();
  const std::string sealed_empty = LoginTicketSealer::Seal(kSealerKey, KeySource::kAppKey, empty);
  // A value to overwrite, so that an Open which merely skips empty secrets would be caught.
  empty.a2 = "stale";
  ASSERT_TRUE(LoginTicketSealer::Open(kSealerKey, sealed_empty, &empty));
  EXPECT_TRUE(empty.a2.empty());

  // A key that is not kKeyLength bytes long gives an empty result instead of a sealed value.
  EXPECT_TRUE(LoginTicketSealer::Seal("short", KeySource::kAppKey, Filled()).empty());
}

TEST(LoginTicketSealerTest, WhatDoesNotAuthenticateLeavesTheTicketUntouched) {
  const std::string sealed = LoginTicketSealer::Seal(kSealerKey, KeySource::kAppKey, Filled());
  ASSERT_FALSE(sealed.empty());
  // Flips the lowest bit of one byte in a copy, leaving the sealed value intact for the other
  // cases.
  auto flip = [&](size_t at) {
    std::string s = sealed;
    s[at] = static_cast<char>(s[at] ^ 0x01);
    return s;
  };
  // The offsets follow the sealed layout: version in byte 0, key source in byte 1, the nonce from
  // byte 2, the ciphertext after the header and the tag at the end. The last three cases keep key
  // and bytes intact and change the ticket's identity instead.
  struct Case {
    const char* name;
    std::string key;
    std::string sealed;
    std::function<void(LoginUserTicket*)> change_account;
  } cases[] = {
      {"another key", LoginTicketSealer::DeriveKey("other"), sealed, nullptr},
      {"key source byte", kSealerKey, flip(1), nullptr},
      {"nonce", kSealerKey, flip(2), nullptr},
      {"ciphertext", kSealerKey, flip(LoginTicketSealer::kHeaderLength + 3), nullptr},
      {"tag", kSealerKey, flip(sealed.size() - 1), nullptr},
      {"cut short", kSealerKey, sealed.substr(0, sealed.size() - 1), nullptr},
      {"header only", kSealerKey, sealed.substr(0, LoginTicketSealer::kHeaderLength), nullptr},
      {"another version", kSealerKey, std::string(1, '\x02') + sealed.substr(1), nullptr},
      {"empty", kSealerKey, std::string(), nullptr},
      {"another user", kSealerKey, sealed, [](LoginUserTicket* t) { t->user_id = "mallory"; }},
      {"another tiny id", kSealerKey, sealed, [](LoginUserTicket* t) { t->tiny_id += 1; }},
      {"another app", kSealerKey, sealed, [](LoginUserTicket* t) { t->sdk_app_id += 1; }},
  };
  for (const Case& c : cases) {
    LoginUserTicket ticket = Account();
    if (c.change_account) c.change_account(&ticket);
    // A marker that shows whether a failed Open wrote anything. The other two secrets are still
    // empty from Account(), so a partial write to them would show as well.
    ticket.a2 = "before";
    EXPECT_FALSE(LoginTicketSealer::Open(c.key, c.sealed, &ticket)) << c.name;
    EXPECT_EQ(ticket.a2, "before") << c.name;
    EXPECT_TRUE(ticket.d2.empty() && ticket.d2_key.empty()) << c.name;
  }
}

}  // namespace
