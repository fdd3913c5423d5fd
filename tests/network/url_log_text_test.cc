#include "core/network/http/url_log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The address-list URLs carry account numbers and enciphered names in their
// query, and a URL may carry a user and password: neither reaches the log.
TEST(UrlLogTextTest, KeepsTheShapeAndHidesTheSecrets) {
  struct Case {
    std::string url;
    std::string text;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/d?id=1&dn=a1b2", "http://127.0.0.1:8080/d?<query:12 bytes>"},
      {"https://user:secret@example.test/anycast", "https://example.test/anycast"},
      {"http://[::1]:80", "http://[::1]:80/"},
      {"http://host/path?#fragment", "http://host/path"},
      {"http://host/p?q=1#f", "http://host/p?<query:3 bytes>"},
      {"no scheme at all?key=value", "<invalid url:26 bytes>"},
      {"", "<invalid url:0 bytes>"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlLogText(c.url), c.text) << c.url;
}

}  // namespace
