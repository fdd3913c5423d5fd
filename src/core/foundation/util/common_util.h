// The system's toolbox of small stateless helpers: strings, SQL LIKE
// escaping, hex and base64, UTF-8 and wide strings, local-time texts, paths
// and files, IPv4 texts. Every function is re-entrant and safe on any
// thread; the file functions do blocking I/O on the calling thread. Failures
// give an empty or false result; nothing throws.
#ifndef NEROVA_CORE_FOUNDATION_UTIL_COMMON_UTIL_H_
#define NEROVA_CORE_FOUNDATION_UTIL_COMMON_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/net/address_list.h"
#include "platform/net/ip_address.h"
#include "platform/net/ip_endpoint.h"

class RandomGenerator;

namespace CommonUtil {

// Strings.

// Appends to |out| the pieces of |text| between occurrences of |delimiter|.
// Empty pieces between adjacent delimiters are kept; an empty rest after the
// last delimiter is not. An empty text appends nothing; an empty delimiter
// splits nothing (the whole text is one piece).
void SplitString(const std::string& text, std::vector<std::string>* out,
                 const std::string& delimiter);
std::string JoinString(const std::vector<std::string>& parts, const std::string& separator);
// Replaces every |from| in |text| left to right; the inserted replacement is
// not searched again. An empty |from| changes nothing.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to);
// Prefixes every backslash, then every "%" and every "_" with a backslash, so
// that the text matches itself literally in a LIKE pattern used with
// escape '\'.
void EscapeSqlLike(std::string* text);
// A copy without leading and trailing spaces (only ' ' counts).
std::string TrimString(const std::string& text);
// True when every character is 0-9 (true for an empty text).
bool IsDigits(const std::string& text);
// Lower-cases each byte in the C locale, in place.
void ToLower(std::string* text);

// Encodings.

// Two lower-case hex characters per byte; "" for no input.
std::string HexEncode(const void* bytes, std::size_t count);
// Decodes min(hex.size() / 2, capacity) bytes into |out| and returns how many
// were decoded. Decoding stops at the first pair holding a character that is
// not a hex digit, so a caller compares the result with what it expected.
std::size_t HexDecode(const std::string& hex, uint8_t* out, std::size_t capacity);
// Standard base64 with "=" padding. With |line_breaks|, "\r\n" follows every
// 76 output characters of full 3-byte groups (never after a final partial
// group).
std::string Base64Encode(const std::string& data, bool line_breaks);
// Decodes standard base64; "\r" and "\n" are skipped. False (and |out|
// emptied) for any other character outside the alphabet, misplaced padding
// or a length that is not a whole number of groups.
bool Base64Decode(const std::string& text, std::string* out);

// UTF-8. Invalid input never ends the process: each bad sequence becomes
// U+FFFD.
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
// Strict validation: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text);
// The longest prefix of at most |max_bytes| bytes that does not cut a
// multi-byte sequence in two.
std::string TruncateUtf8(const std::string& text, std::size_t max_bytes);

// Time.

// Local time of |seconds| as "%Y-%m-%d %H:%M:%S" (readable) or
// "%Y%m%d%H%M%S" (compact).
std::string FormatTime(int64_t seconds, bool readable);

// A random identifier: 32 lower-case hex characters, the 16 bytes of the key
// digest (DigestWithoutLastByte, which leaves out the last character) of
// |prefix| + the monotonic clock in milliseconds + a random number, both in
// decimal. Ids made this way elsewhere follow the same rule, so it is kept
// as it is. "" (logged) when the digest fails. The second form takes the
// random numbers from |random| instead of the process-wide generator.
std::string GenerateRandomString(const std::string& prefix);
std::string GenerateRandomString(const std::string& prefix, RandomGenerator* random);

// Paths and files.

// The extension with its dot, taken after the last separator; "" if none.
std::string GetFileExtension(const std::string& path);
// The part after the last "/" (or, without "/", after the last "\"); "" for a
// path without separator.
std::string GetFileName(const std::string& path);
// The path up to and including its last separator; "./" when the file name
// is empty; "" when the file name is the whole path.
std::string GetDirectoryName(const std::string& path);
// Creates |path| and its parents; true when it exists afterwards.
bool CreateDirectory(const std::string& path);
// Size from the file system; 0 for an empty path or a missing file.
int64_t GetFileSize(const std::string& path);
// Deletes a file or an empty folder (not recursive).
bool DeleteFile(const std::string& path);
bool IsHttpSuccess(int status);
// The whole file, or an empty buffer (logged) when it is empty, larger than
// |largest| bytes, or cannot be read.
im::basic::NQCopyOnWriteBuffer LoadBufferFromFile(const std::string& path, int64_t largest);
// Writes |buffer| as the whole file. False (logged) for an empty path or
// buffer, or a failed write.
bool SaveBufferToFile(const std::string& path, const im::basic::NQCopyOnWriteBuffer& buffer);

// IPv4.

// The dotted text of the four bytes of |value| in memory order (a value kept
// in network byte order prints naturally).
std::string IPv4ToString(uint32_t value);
// The first four address bytes of an IP literal as a value in memory order;
// 0 when the text is not a literal.
uint32_t IPv4FromString(const std::string& literal);

// Addresses.

// The address of an IP literal; an empty address when it is not one.
net::IPAddress ParseIPAddress(const std::string& literal);
// The end point of an IP literal and |port|; empty when it is not a literal.
net::IPEndPoint MakeIPEndPoint(const std::string& literal, uint16_t port);
// Resolves |host| (a name or a literal) for TCP on |port|. Blocks on the
// resolver. A failure, or an empty answer, gives the one end point
// 0.0.0.0:80 (logged).
net::AddressList MakeAddressList(const std::string& host, int port);

}  // namespace CommonUtil

#endif  // NEROVA_CORE_FOUNDATION_UTIL_COMMON_UTIL_H_
