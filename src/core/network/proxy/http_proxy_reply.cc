#include "core/network/proxy/http_proxy_reply.h"

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1." digit SP "200" followed by SP or the end of the line.
bool IsSuccessStatusLine(std::string_view line) {
  constexpr std::string_view kVersion = "HTTP/1.";
  if (line.size() < kVersion.size() + 5 || line.substr(0, kVersion.size()) != kVersion) return false;
  std::string_view rest = line.substr(kVersion.size());
  if (!IsDigit(rest[0]) || rest[1] != ' ') return false;
  rest.remove_prefix(2);
  if (rest.substr(0, 3) != "200") return false;
  return rest.size() == 3 || rest[3] == ' ';
}

}  // namespace

HttpProxyReply::Result HttpProxyReply::Parse(std::string_view received) {
  Result result;
  const size_t blank = received.find(kBlankLine);
  if (blank == std::string_view::npos || blank + kBlankLine.size() > kMaxHeadBytes) {
    // Without its end the answer is incomplete; once the bound is reached it
    // never will be.
    result.outcome = received.size() >= kMaxHeadBytes ? Outcome::kTooLarge : Outcome::kNeedMore;
    return result;
  }
  result.head_length = blank + kBlankLine.size();
  const size_t line_end = received.find("\r\n");
  result.outcome = IsSuccessStatusLine(received.substr(0, line_end)) ? Outcome::kEstablished : Outcome::kRefused;
  return result;
}

std::string_view HttpProxyReply::StatusLine(std::string_view received, size_t max_bytes) {
  const size_t end = received.find_first_of("\r\n");
  std::string_view line = received.substr(0, end);
  return line.substr(0, max_bytes);
}
