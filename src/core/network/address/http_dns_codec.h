// HttpDnsCodec: the enciphered texts of the HTTP DNS service. The query
// carries the domain name DES-ECB-enciphered and hex-encoded; the answer body
// is hex text of a DES-ECB ciphertext (same key) whose plaintext lists IP
// literals separated by ";".
//
// The key and the port come from the caller (the channel switcher reads them
// from the configuration; the key's built-in default is KeySettings'
// KeyId::kHttpDnsKey), so the codec holds no state. Any thread.
#ifndef NEROVA_CORE_NETWORK_ADDRESS_HTTP_DNS_CODEC_H_
#define NEROVA_CORE_NETWORK_ADDRESS_HTTP_DNS_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/server/server_address.h"

class HttpDnsCodec {
 public:
  HttpDnsCodec() = delete;

  // Longest answer body (in hex characters) that is deciphered.
  static constexpr std::size_t kMaxAnswerLength = 1024;
  // Ports used for each address when the region gives none (in this order).
  static constexpr uint16_t kFallbackPorts[] = {8080, 80};

  // The "dn" query value: |domain| enciphered under |key| (8 bytes) as
  // lower-case hex. Empty when the key is not 8 bytes.
  static std::string EncodeDomain(const std::string& domain, const std::string& key);

  // The plaintext of an answer body: empty for an empty body, one over
  // kMaxAnswerLength characters, a body that is not hex, a ciphertext that
  // is not whole 8-byte blocks or a key that is not 8 bytes.
  static std::string DecipherAnswer(const std::string& body, const std::string& key);

  // The address list of an answer with HTTP status |status|: for status 200,
  // every non-empty piece of the plaintext that is an IPv4 or IPv6 literal,
  // in order, with |port|, or when |port| is 0 twice, with 8080 and then 80.
  // Other pieces are skipped. Any other status, or a body that does not
  // decipher, gives an empty list.
  static std::vector<im::ServerAddress> DecodeAnswer(int status, const std::string& body, const std::string& key,
                                                     uint16_t port);
};

#endif  // NEROVA_CORE_NETWORK_ADDRESS_HTTP_DNS_CODEC_H_
