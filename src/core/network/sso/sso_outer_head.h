// SsoOuterHead: the clear part of a full SSO packet that precedes the
// enciphered block: the encrypt type, the account's D2 ticket and tiny id,
// the head flags, the library version and the SM4-GCM tag. Owned by its
// SsoPacket; logic thread.
//
// A request is written as: u32 leading, u8 encrypt type, str d2, u8 fixed 20,
// str tiny id text, str reserved text, u32 head flags, str version, 16-byte
// tag. A response is read as: u32 leading, u8 encrypt type, u8 fixed 20, str
// tiny id text, 16-byte tag. Every str is a u32 length that counts its own
// four bytes, then the text.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_OUTER_HEAD_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_OUTER_HEAD_H_

#include <cstddef>
#include <cstdint>
#include <string>

class SsoWireReader;
class SsoWireWriter;

class SsoOuterHead {
 public:
  static constexpr uint32_t kLeading = 6000;
  static constexpr uint8_t kFixed20 = 20;
  static constexpr uint32_t kDefaultHeadFlags = 0x3FFF3;
  static constexpr uint8_t kDefaultEncryptType = 2;
  static constexpr size_t kTagSize = 16;
  // Bytes of a request outer head besides its four texts.
  static constexpr size_t kRequestFixedSize = 42;

  SsoOuterHead();

  size_t RequestSize() const;
  void EncodeRequest(SsoWireWriter* writer) const;
  // False when a field does not fit or a text length is below 4.
  bool DecodeResponse(SsoWireReader* reader);

  uint32_t leading = kLeading;
  uint8_t encrypt_type = kDefaultEncryptType;
  std::string d2;
  uint8_t fixed_20 = kFixed20;
  std::string tiny_id_text;
  std::string reserved_text;
  uint32_t head_flags = kDefaultHeadFlags;
  std::string sdk_version;
  uint8_t tag[kTagSize] = {};
};

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_OUTER_HEAD_H_
