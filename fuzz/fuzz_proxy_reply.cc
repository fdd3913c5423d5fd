// Proxy handshake replies of arbitrary bytes: the first byte picks the
// reader (HTTP CONNECT answer, SOCKS5 method, authorization or connect
// reply), the rest is what the proxy sent. The readers must stay within the
// bytes, agree with themselves on a prefix, and never call a reply complete
// that is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/network/proxy/http_proxy_reply.h"
#include "core/network/proxy/socks5_reply.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzHttp(std::string_view text) {
  const HttpProxyReply::Result whole = HttpProxyReply::Parse(text);
  switch (whole.outcome) {
    case HttpProxyReply::Outcome::kNeedMore:
      Check(text.size() < HttpProxyReply::kMaxHeadBytes);
      Check(text.find("\r\n\r\n") == std::string_view::npos);
      break;
    case HttpProxyReply::Outcome::kTooLarge:
      Check(text.size() >= HttpProxyReply::kMaxHeadBytes);
      break;
    case HttpProxyReply::Outcome::kEstablished:
    case HttpProxyReply::Outcome::kRefused: {
      Check(whole.head_length >= 4 && whole.head_length <= text.size());
      Check(whole.head_length <= HttpProxyReply::kMaxHeadBytes);
      Check(text.substr(whole.head_length - 4, 4) == "\r\n\r\n");
      if (whole.outcome == HttpProxyReply::Outcome::kEstablished) Check(text.substr(0, 13).find(" 200") == 8);
      // The answer alone reads the same: what follows it does not matter.
      const HttpProxyReply::Result head = HttpProxyReply::Parse(text.substr(0, whole.head_length));
      Check(head.outcome == whole.outcome && head.head_length == whole.head_length);
      break;
    }
  }
  Check(HttpProxyReply::StatusLine(text, 256).size() <= 256);
}

void FuzzSocks(uint8_t kind, std::span<const uint8_t> bytes) {
  Socks5Reply::Result whole;
  if (kind == 1) {
    whole = Socks5Reply::ParseMethod(bytes);
  } else if (kind == 2) {
    whole = Socks5Reply::ParseAuth(bytes);
  } else {
    whole = Socks5Reply::ParseConnect(bytes);
    if (whole.outcome == Socks5Reply::Outcome::kComplete) {
      Check(whole.length == 10 || whole.length == 22 || (whole.length >= 7 && whole.length <= 262));
    }
  }
  if (whole.outcome == Socks5Reply::Outcome::kNeedMore) Check(whole.length > bytes.size());
  if (whole.outcome == Socks5Reply::Outcome::kComplete) {
    Check(whole.length <= bytes.size());
    // Read to its length, the reply is the same.
    const std::span<const uint8_t> exact = bytes.first(whole.length);
    const Socks5Reply::Result again = kind == 1   ? Socks5Reply::ParseMethod(exact)
                                      : kind == 2 ? Socks5Reply::ParseAuth(exact)
                                                  : Socks5Reply::ParseConnect(exact);
    Check(again.outcome == Socks5Reply::Outcome::kComplete && again.length == whole.length);
  }
  if (whole.outcome == Socks5Reply::Outcome::kRefused) Check(!Socks5Reply::ReplyCodeText(whole.value).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 32 * 1024) return 0;
  const uint8_t kind = data[0] % 4;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (kind == 0) {
    FuzzHttp(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    FuzzSocks(kind, bytes);
  }
  return 0;
}
