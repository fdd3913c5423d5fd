// Socks5Reply: reads the three answers of a SOCKS5 proxy (RFC 1928, and
// RFC 1929 for user name and password): the chosen method, the
// authorization status and the connect reply. Each answer has a length that
// its first bytes fix, so the reader also tells how many bytes the answer
// takes in all; Socks5ProxySocket reads exactly that many and no byte of
// the tunnel behind it. Pure functions of the bytes received so far: no
// state, any thread.
#ifndef NEROVA_CORE_NETWORK_PROXY_SOCKS5_REPLY_H_
#define NEROVA_CORE_NETWORK_PROXY_SOCKS5_REPLY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class Socks5Reply {
 public:
  static constexpr uint8_t kVersion = 0x05;
  static constexpr uint8_t kAuthVersion = 0x01;
  static constexpr uint8_t kMethodNone = 0x00;
  static constexpr uint8_t kMethodUserPassword = 0x02;
  static constexpr uint8_t kAddressIPv4 = 0x01;
  static constexpr uint8_t kAddressDomain = 0x03;
  static constexpr uint8_t kAddressIPv6 = 0x04;
  // The method answer and the authorization answer are two bytes each; a
  // connect reply is known from its first five.
  static constexpr size_t kShortReplyLength = 2;
  static constexpr size_t kConnectReplyPrefixLength = 5;

  enum class Outcome {
    kNeedMore,        // |length| bytes are needed in all
    kComplete,        // the answer is whole and says yes (|value|: the method)
    kBadVersion,      // |value|: the version byte
    kBadMethod,       // |value|: the method the proxy chose
    kAuthFailed,      // |value|: the status byte
    kRefused,         // |value|: the connect reply code
    kBadReserved,     // |value|: the reserved byte
    kBadAddressType,  // |value|: the address type
  };

  struct Result {
    Outcome outcome = Outcome::kNeedMore;
    uint8_t value = 0;
    // The answer's length in all, when known (kNeedMore and kComplete).
    size_t length = 0;
  };

  // The method answer: 0x05 and the method (0x00 or 0x02 accepted).
  static Result ParseMethod(std::span<const uint8_t> received);
  // The authorization answer: 0x01 and the status (0 accepted).
  static Result ParseAuth(std::span<const uint8_t> received);
  // The connect reply: 0x05, code, 0x00, address type, bound address, port.
  static Result ParseConnect(std::span<const uint8_t> received);

  // The text of a connect reply code (0x01 to 0x08), else "unknow error".
  static std::string ReplyCodeText(uint8_t code);
};

#endif  // NEROVA_CORE_NETWORK_PROXY_SOCKS5_REPLY_H_
