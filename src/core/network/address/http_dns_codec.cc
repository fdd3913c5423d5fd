/*
 * Converts between plain text and the hex-encoded DES texts of the DNS service. DecodeAnswer()
 * checks the status, has DecipherAnswer() turn the body into text, then splits and filters that
 * text into server addresses. Failures surface as empty results, not as error codes.
 */
#include "core/network/address/http_dns_codec.h"

#include "core/foundation/crypto/des_ecb.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "platform/net/ip_address.h"

namespace {

constexpr int kHttpOk = 200;

}  // namespace

std::string HttpDnsCodec::EncodeDomain(const std::string& domain, const std::string& key) {
  std::string cipher;
  if (!DesEcbEncrypt(domain, &cipher, key)) return {};
  // Hex doubles the length: one 8-byte cipher block becomes 16 characters.
  return CommonUtil::HexEncode(cipher.data(), cipher.size());
}

std::string HttpDnsCodec::DecipherAnswer(const std::string& body, const std::string& key) {
  // The size limit comes before the allocation and the deciphering, so an oversized body costs
  // neither.
  if (body.empty() || body.size() > kMaxAnswerLength) return {};
  // Two hex digits make one byte: 32 characters give 16 bytes, which are two DES blocks.
  std::string cipher((body.size() + 1) / 2, '\0');
  const std::size_t decoded =
      CommonUtil::HexDecode(body, reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
  // A character that is no hex digit would leave zero bytes in the
  // ciphertext and decipher into noise; refuse the body instead.
  if (decoded != body.size() / 2) {
    NEROVA_LOG_LIMITED(kLogWarn, "http dns answer is not hex|length:%u", static_cast<unsigned>(body.size()));
    return {};
  }
  std::string text;
  if (!DesEcbDecrypt(cipher, &text, key)) {
    NEROVA_LOG_LIMITED(kLogWarn, "http dns answer decipher failed|length:%u", static_cast<unsigned>(body.size()));
    return {};
  }
  return text;
}

std::vector<im::ServerAddress> HttpDnsCodec::DecodeAnswer(int status, const std::string& body,
                                                          const std::string& key, uint16_t port) {
  std::vector<im::ServerAddress> addresses;
  if (status != kHttpOk) return addresses;
  // A failed decipher gives empty text, which yields no addresses below.
  const std::string text = DecipherAnswer(body, key);
  std::vector<std::string> pieces;
  CommonUtil::SplitString(text, &pieces, ";");
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    // The parsed form serves only as a check; the entry keeps the original text.
    const net::IPAddress address = CommonUtil::ParseIPAddress(piece);
    if (!address.IsValid()) continue;
    if (port != 0) {
      addresses.emplace_back(piece, port);
    } else {
      // Two literals then give four entries, the first one's 8080 and 80 before the second one's.
      for (uint16_t fallback : kFallbackPorts) addresses.emplace_back(piece, fallback);
    }
  }
  return addresses;
}
