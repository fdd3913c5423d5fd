/*
 * Gathers stateless helpers for text, encodings, UTF-8, files and network addresses. Most report
 * failure through an empty, zero or false result rather than an exception, and the ones that touch
 * files or the resolver also log it. The text conversions share DecodeUtf8, which always moves
 * forward, so their loops end on malformed input. The file helpers build on GetFileSize, and the
 * endpoint helper on ParseIPAddress.
 */
#include "core/foundation/util/common_util.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/foundation/crypto/md5.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/random_generator.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/utf8_text.h"
#include "platform/base/file_util.h"

namespace CommonUtil {
namespace {

constexpr char kSource[] = "common_util.cpp";

}  // namespace

// Appends to |out| without clearing it. Empty pieces inside the text are kept but a trailing one
// is dropped: "a,,b," split at "," gives "a", "" and "b".
void SplitString(const std::string& text, std::vector<std::string>* out,
                 const std::string& delimiter) {
  if (text.empty()) return;
  // An empty delimiter would match at |start| without advancing it, and the loop would not end.
  if (delimiter.empty()) {
    out->push_back(text);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t pos = text.find(delimiter, start);
    if (pos == std::string::npos) break;
    out->push_back(text.substr(start, pos - start));
    start = pos + delimiter.size();
  }
  if (start < text.size()) out->push_back(text.substr(start));
}

std::string JoinString(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before every part but the first, so empty parts still show: "a", "" and
    // "b" joined with "," give "a,,b".
    if (i != 0) out += separator;
    out += parts[i];
  }
  return out;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  // An empty |from| matches at every position, so the loop would never finish.
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = text->find(from, pos)) != std::string::npos) {
    text->replace(pos, from.size(), to);
    // Skips the inserted text, so a |to| that contains |from| is not replaced again. EscapeSqlLike
    // depends on this when it doubles backslashes.
    pos += to.size();
  }
}

// For LIKE patterns whose escape character is the backslash: "50%_a" becomes "50\%\_a", which
// matches those characters literally.
void EscapeSqlLike(std::string* text) {
  if (text->empty()) return;
  // The escape character itself first, so the ones added below stay single.
  ReplaceAll(text, "\\", "\\\\");
  ReplaceAll(text, "%", "\\%");
  ReplaceAll(text, "_", "\\_");
}

// Strips the space character only; tabs and line breaks stay. Text made only of spaces gives "".
std::string TrimString(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// True for empty text, so a caller that needs a number must check for that itself. Signs and
// decimal points make it false.
bool IsDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters are
// left intact.
void ToLower(std::string* text) {
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string HexEncode(const void* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  if (bytes == nullptr || count == 0) return "";
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::string out(count * 2, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    out[2 * i] = kDigits[p[i] >> 4];
    out[2 * i + 1] = kDigits[p[i] & 0x0F];
  }
  return out;
}

namespace {

const char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64Alphabet; -1 marks a character outside it, "=" included, which
// Base64Decode handles before calling this.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}


constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one code point at |pos|. Returns the bytes consumed (at least 1)
// and sets |*cp|; an invalid sequence consumes its bad lead byte, or the
// bytes before the first bad continuation, with |*valid| false.
std::size_t DecodeUtf8(const std::string& s, std::size_t pos, uint32_t* cp, bool* valid) {
  // |pos| must be below s.size(). Bytes 80 to C1 and F5 to FF cannot start a valid sequence and
  // fall through to the final else.
  const auto b0 = static_cast<uint8_t>(s[pos]);
  *valid = false;
  *cp = kReplacement;
  std::size_t need;
  uint32_t value;
  // The smallest code point that needs this many bytes; a lower value is an overlong form and is
  // rejected below.
  uint32_t min;
  if (b0 < 0x80) {
    *cp = b0;
    *valid = true;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, value = b0 & 0x07, min = 0x10000;
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return i;
    const auto b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return i;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  // An overlong form, a surrogate or a value past 0x10FFFF has well-formed bytes, so the whole
  // sequence is consumed and counts as one error.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return i;
  *cp = value;
  *valid = true;
  return i;
}

}  // namespace

// Returns the bytes written, which is also how errors show: decoding stops at the first pair with
// a non-hex digit. An unpaired last digit is ignored, so "abc" writes the one byte 0xAB.
std::size_t HexDecode(const std::string& hex, uint8_t* out, std::size_t capacity) {
  if (out == nullptr) return 0;
  std::size_t count = std::min(hex.size() / 2, capacity);
  for (std::size_t i = 0; i < count; ++i) {
    int hi = utf8_text::HexDigitValue(hex[2 * i]);
    int lo = utf8_text::HexDigitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return i;
    out[i] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return count;
}

std::string Base64Encode(const std::string& data, bool line_breaks) {
  std::string out;
  // Four characters per started group of three bytes, plus two for each line break.
  out.reserve((data.size() + 2) / 3 * 4 + data.size() / 57 * 2 + 4);
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  std::size_t full = data.size() / 3;
  for (std::size_t g = 0; g < full; ++g) {
    uint32_t v = (p[3 * g] << 16) | (p[3 * g + 1] << 8) | p[3 * g + 2];
    out.push_back(kBase64Alphabet[(v >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(v >> 12) & 0x3F]);
    out.push_back(kBase64Alphabet[(v >> 6) & 0x3F]);
    out.push_back(kBase64Alphabet[v & 0x3F]);
    // 19 groups are 57 input bytes and 76 characters, the usual MIME line length. Input of exactly
    // 57 bytes therefore ends with a line break.
    if (line_breaks && (g + 1) % 19 == 0) out += "\r\n";
  }
  std::size_t rest = data.size() - full * 3;
  if (rest > 0) {
    // The missing bytes count as zero bits. The single byte "M" (0x4D) gives 0x4D0000, whose first
    // two sextets are 19 and 16, hence "TQ==".
    uint32_t v = p[3 * full] << 16;
    if (rest == 2) v |= p[3 * full + 1] << 8;
    out.push_back(kBase64Alphabet[(v >> 18) & 0x3F]);
    out.push_back(kBase64Alphabet[(v >> 12) & 0x3F]);
    out.push_back(rest == 2 ? kBase64Alphabet[(v >> 6) & 0x3F] : '=');
    out.push_back('=');
  }
  return out;
}

bool Base64Decode(const std::string& text, std::string* out) {
  // Cleared up front and filled only on success, so |out| is empty after a failure. It must not be
  // the same string as |text|.
  out->clear();
  std::string result;
  result.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int have = 0;     // sextets in the current group
  int padding = 0;  // "=" seen in the current group
  bool ended = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (ended) return false;  // anything after a padded group
    if (c == '=') {
      // A group needs two sextets to hold one byte, so padding may not come earlier.
      if (have < 2) return false;
      ++padding;
      // Padding counts towards the four places of the group but adds nothing to |acc|.
      ++have;
      if (have == 4) {
        if (padding == 2) {
          // Two sextets are 12 bits, of which the low 4 are filler: "TQ==" gives 0x4D0, and
          // shifting by 4 leaves 0x4D.
          result.push_back(static_cast<char>((acc >> 4) & 0xFF));
        } else {
          // Three sextets are 18 bits: two bytes and 2 filler bits, hence the shifts by 10 and 2.
          result.push_back(static_cast<char>((acc >> 10) & 0xFF));
          result.push_back(static_cast<char>((acc >> 2) & 0xFF));
        }
        ended = true;
      }
      continue;
    }
    int v = Base64Value(c);
    if (v < 0 || padding > 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++have == 4) {
      result.push_back(static_cast<char>((acc >> 16) & 0xFF));
      result.push_back(static_cast<char>((acc >> 8) & 0xFF));
      result.push_back(static_cast<char>(acc & 0xFF));
      acc = 0;
      have = 0;
    }
  }
  // An unfinished group is an error, so "TQ" without its padding is refused.
  if (have != 0 && !ended) return false;
  *out = std::move(result);
  return true;
}

std::wstring Utf8ToWide(const std::string& utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    uint32_t cp;
    bool valid;
    pos += DecodeUtf8(utf8, pos, &cp, &valid);
    // |valid| is not consulted: for a bad sequence DecodeUtf8 has already set |cp| to U+FFFD, so
    // conversion goes on with a replacement character.
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

std::string WideToUtf8(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    auto cp = static_cast<uint32_t>(wide[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      // UTF-16: join a surrogate pair.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
        auto lo = static_cast<uint32_t>(wide[i + 1]);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          ++i;
        }
      }
    }
    // A surrogate left unpaired has no UTF-8 form, so it is written as U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    utf8_text::AppendCodePoint(cp, &out);
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    uint32_t cp;
    bool valid;
    pos += DecodeUtf8(text, pos, &cp, &valid);
    if (!valid) return false;
  }
  return true;
}

// Cuts to at most |max_bytes| bytes without splitting a character. With "a" followed by the three
// bytes E2 82 AC and a limit of 3, the cut falls on AC, the lead is at 1, and 1 + 3 is past 3, so
// only "a" is kept.
std::string TruncateUtf8(const std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Step back over continuation bytes to the lead byte of the cut sequence.
  std::size_t lead = end;
  while (lead > 0 && (static_cast<uint8_t>(text[lead]) & 0xC0) == 0x80) --lead;
  // Keep the sequence starting at |lead| only if it ends at or before |end|.
  if (lead < end) {
    uint32_t cp;
    bool valid;
    std::size_t len = DecodeUtf8(text, lead, &cp, &valid);
    end = (lead + len <= end) ? lead + len : lead;
  }
  return text.substr(0, end);
}

std::string FormatTime(int64_t seconds, bool readable) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm_value;
  // A time that cannot be broken down gives "" instead of formatting an unset struct.
  if (localtime_r(&t, &tm_value) == nullptr) return "";
  char buf[64];
  std::size_t n = strftime(buf, sizeof(buf), readable ? "%Y-%m-%d %H:%M:%S" : "%Y%m%d%H%M%S",
                           &tm_value);
  return std::string(buf, n);
}

std::string GenerateRandomString(const std::string& prefix) {
  return GenerateRandomString(prefix, RandomGenerator::GetInstance());
}

std::string GenerateRandomString(const std::string& prefix, RandomGenerator* random) {
  // The clock separates calls made at different times, and the random number those within one
  // millisecond. The text is hashed, so |prefix| is not readable in the result.
  const std::string text =
      prefix + std::to_string(GetSteadyClockMs()) + std::to_string(random->NextUint32());
  std::string digest;
  std::string error;
  if (!DigestWithoutLastByte(text.data(), static_cast<int>(text.size()), &digest, &error)) {
    Logger::Log(kLogError, kSource, "GenerateRandomString", __LINE__,
                FormatString("calculate md5 for random string failed|error_message:%s", error.c_str()));
    return "";
  }
  return HexEncode(digest.data(), digest.size());
}

std::string GetFileExtension(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a directory, so "/a.b/c" has no extension. The
  // result keeps its dot: "x.tar.gz" gives ".gz".
  if (dot == std::string::npos || dot < start) return "";
  return path.substr(dot);
}

std::string GetFileName(const std::string& path) {
  std::size_t pos = path.rfind('/');
  // The backslash is tried only when the path holds no slash at all.
  if (pos == std::string::npos) pos = path.rfind('\\');
  // A bare name such as "a.txt" gives "", which GetDirectoryName turns into "./".
  if (pos == std::string::npos) return "";
  return path.substr(pos + 1);
}

std::string GetDirectoryName(const std::string& path) {
  std::string name = GetFileName(path);
  if (name.empty()) return "./";
  if (name.size() == path.size()) return "";
  // The separator is kept, so "/tmp/a.txt" gives "/tmp/" and a file name can be appended directly.
  return path.substr(0, path.size() - name.size());
}

bool CreateDirectory(const std::string& path) {
  if (path.empty()) return false;
  // Qualified, since the bare name would call this function again.
  return base::CreateDirectory(path);
}

// 0 stands for an empty path, a failed lookup and an empty file alike, so callers cannot tell
// these apart.
int64_t GetFileSize(const std::string& path) {
  if (path.empty()) return 0;
  return base::GetFileSize(path).value_or(0);
}

bool DeleteFile(const std::string& path) {
  if (path.empty()) return false;
  // On POSIX, std::remove also deletes an empty directory. A file that does not exist gives false.
  return std::remove(path.c_str()) == 0;
}

bool IsHttpSuccess(int status) { return status >= 200 && status <= 299; }

// Returns an empty buffer on any failure. An empty or missing file counts as one, and so does a
// file larger than |largest|.
im::basic::NQCopyOnWriteBuffer LoadBufferFromFile(const std::string& path, int64_t largest) {
  const int64_t size = GetFileSize(path);
  if (size < 1 || size > largest || size > INT32_MAX) {
    Logger::Log(kLogWarn, kSource, "LoadBufferFromFile", __LINE__,
                FormatString("invalid file size: %d", static_cast<int>(size > INT32_MAX ? -1 : size)));
    return {};
  }
  std::string contents;
  // Reading less than the size measured above is a failure, so a file cut short in between is not
  // returned in part.
  if (!base::ReadFileToString(path, &contents, static_cast<std::size_t>(largest)) ||
      static_cast<int64_t>(contents.size()) < size) {
    Logger::Log(kLogError, kSource, "LoadBufferFromFile", __LINE__,
                FormatString("read file failed, read size: %d, file size %d",
                             static_cast<int>(contents.size()), static_cast<int>(size)));
    return {};
  }
  return im::basic::NQCopyOnWriteBuffer(contents.data(), contents.size());
}

// An empty buffer is refused before the write, so it never truncates an existing file.
bool SaveBufferToFile(const std::string& path, const im::basic::NQCopyOnWriteBuffer& buffer) {
  if (path.empty()) {
    Logger::Log(kLogWarn, kSource, "SaveBufferToFile", __LINE__, "filename is empty");
    return false;
  }
  if (buffer.empty()) {
    Logger::Log(kLogWarn, kSource, "SaveBufferToFile", __LINE__, "buffer is empty");
    return false;
  }
  const std::string_view data(reinterpret_cast<const char*>(buffer.cdata()), buffer.size());
  if (!base::WriteFile(path, data)) {
    Logger::Log(kLogError, kSource, "SaveBufferToFile", __LINE__,
                FormatString("write file failed, write size: %d, buffer size: %d",
                             static_cast<int>(GetFileSize(path)), static_cast<int>(buffer.size())));
    return false;
  }
  return true;
}

std::string IPv4ToString(uint32_t value) {
  uint8_t b[4];
  std::memcpy(b, &value, 4);
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return buf;
}

uint32_t IPv4FromString(const std::string& literal) {
  uint8_t addr[16];
  uint32_t value = 0;
  if (inet_pton(AF_INET, literal.c_str(), addr) == 1 ||
      inet_pton(AF_INET6, literal.c_str(), addr) == 1) {
    std::memcpy(&value, addr, 4);
  }
  return value;
}

net::IPAddress ParseIPAddress(const std::string& literal) {
  net::IPAddress address;
  // Returns a fresh empty address, so callers can test empty() whatever the failed parse did to
  // |address|.
  if (!address.AssignFromIPLiteral(literal)) return net::IPAddress();
  return address;
}

net::IPEndPoint MakeIPEndPoint(const std::string& literal, uint16_t port) {
  net::IPAddress address = ParseIPAddress(literal);
  if (address.empty()) return net::IPEndPoint();
  return net::IPEndPoint(address, port);
}

net::AddressList MakeAddressList(const std::string& host, int port) {
  const net::AddressList fallback =
      net::AddressList::CreateFromIPAddress(net::IPAddress::IPv4AllZeros(), 80);
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  // Accepts both IPv4 and IPv6; fixing the socket type keeps each address from being listed once
  // per type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  struct addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
  if (rc != 0) {
    Logger::Log(kLogWarn, kSource, "MakeAddressList", __LINE__,
                FormatString("getaddrinfo failed: %s", gai_strerror(rc)));
    return fallback;
  }
  // The list is built before freeaddrinfo releases the resolver's entries.
  net::AddressList list = net::AddressList::CreateFromAddrinfo(result);
  freeaddrinfo(result);
  return list.empty() ? fallback : list;
}

}  // namespace CommonUtil
