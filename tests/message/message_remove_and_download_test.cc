// The body of "im_open_msg.msg_remove" against bytes written from its
// layout, and the check a media download's URL passes before anything is
// fetched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/codec/message_remove_codec.h"
#include "core/message/media/message_element_download.h"

namespace {

// Takes the length from the buffer, because the encoded entries contain zero bytes that would end
// a C string early.
std::string RemoveAndDownloadBytes(const im::basic::NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.cdata()), buffer.size());
}

TEST(MessageRemoveCodecTest, OneEntryPerKeyInOrderWithTheRandomsLow32Bits) {
  im::MessageKey c2c;
  c2c.sender_tiny_id = 10001;
  c2c.receiver_tiny_id = 10002;
  // Sequence and random each lie above 32 bits: 2^32 + 5 must be written as 5 and 2^32 + 7 as 7.
  c2c.sequence = (1ull << 32) + 5;
  c2c.random = (1ull << 32) + 7;
  c2c.sender_user_id = "not written";
  // The receiver is left unset, and the layout still writes it as an explicit 0 (10 00), just as
  // the one-to-one key writes its empty group ID (2a 00).
  im::MessageKey group;
  group.sender_tiny_id = 1;
  group.sequence = 2;
  group.random = 3;
  group.group_id = "g1";
  // 1 { 1: 10001 (91 4e), 2: 10002 (92 4e), 3: 5, 4: 7, 5: "" }
  // 1 { 1: 1, 2: 0, 3: 2, 4: 3, 5: "g1" }
  const std::string expected(
      "\x0a\x0c\x08\x91\x4e\x10\x92\x4e\x18\x05\x20\x07\x2a\x00"
      "\x0a\x0c\x08\x01\x10\x00\x18\x02\x20\x03\x2a\x02"
      "g1",
      28);
  auto body = MessageRemoveCodec::Encode({c2c, group});
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(RemoveAndDownloadBytes(*body), expected);
  // No keys give a null buffer and not an empty body, so a caller has to check before using it.
  EXPECT_EQ(MessageRemoveCodec::Encode({}), nullptr);
}

// With no host configured, the scheme alone decides: http and https pass, the rest do not.
TEST(MessageElementDownloadTest, OnlyHttpUrlsOfTheConfiguredObjectStoreHostsAreFetched) {
  struct Case {
    const char* url;
    const char* allowed;
    bool fetched;
  };
  // Once hosts are configured, the URL's host must equal one of them, whatever its case and port.
  // Names are split at commas and trimmed, so " , " names no host and restricts nothing. The name
  // appearing as a prefix of a longer host, in the path or before an @ does not count.
  const std::vector<Case> cases = {
      {"http://localhost:4000/qorm/a?sig=1", "", true},
      {"https://any.example/a", "", true},
      {"ftp://localhost/a", "", false},
      {"file:///etc/passwd", "", false},
      {"not a url", "", false},
      {"http://localhost:4000/qorm/a", "localhost", true},
      {"http://LocalHost:4000/qorm/a", "store.example, localhost", true},
      {"http://127.0.0.1:4000/qorm/a", "localhost", false},
      {"http://localhost.evil.example/a", "localhost", false},
      {"http://evil.example/localhost", "localhost", false},
      {"http://localhost@evil.example/a", "localhost", false},
      {"http://localhost/a", " , ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageElementDownload::IsAllowedUrl(c.url, c.allowed), c.fetched) << c.url << " with " << c.allowed;
  }
}

}  // namespace
