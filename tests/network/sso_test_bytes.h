// Test helpers that write SSO packet bytes by hand, field by field from the
// wire layout, as a server would send them. They share no code with the
// packet encoder (only the block ciphers), so a layout mistake in one is
// not repeated in the other.
#ifndef NEROVA_TESTS_NETWORK_SSO_TEST_BYTES_H_
#define NEROVA_TESTS_NETWORK_SSO_TEST_BYTES_H_

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/tea.h"

namespace sso_test {

using Bytes = std::vector<uint8_t>;

// The session key the packet tests log in with.
inline constexpr char kD2Key[] = "0123456789abcdef";

inline void PutU32(Bytes* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 24));
  out->push_back(static_cast<uint8_t>(v >> 16));
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}
inline void PutText(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }
// A u32 length that counts itself, then the text.
inline void PutStr(Bytes* out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size() + 4));
  PutText(out, text);
}
inline void PutBytes(Bytes* out, const Bytes& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }

inline Bytes ToBytes(const im::basic::NQCopyOnWriteBuffer& buffer) {
  return Bytes(buffer.cdata(), buffer.cdata() + buffer.size());
}
inline im::basic::NQCopyOnWriteBuffer ToBuffer(const Bytes& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}
inline std::string Key16(const std::string& text) {
  std::string key = text.substr(0, 16);
  key.resize(16, '\0');
  return key;
}

struct Response {
  uint8_t encrypt_type = 0;
  std::string tiny_id_text;
  uint32_t sequence = 0;
  int32_t error_code = 0;
  std::string error_message;
  std::string command;
  std::string session_cookie;
  std::optional<uint32_t> response_flags;
  Bytes body;
  // D2 key of the account (types 1, 4, 5, 6).
  std::string d2_key;
};

// The response inner head, body length and body.
inline Bytes ResponsePlainBlock(const Response& r) {
  Bytes inner;
  PutU32(&inner, r.sequence);
  PutU32(&inner, static_cast<uint32_t>(r.error_code));
  PutStr(&inner, r.error_message);
  PutStr(&inner, r.command);
  PutStr(&inner, r.session_cookie);
  if (r.response_flags) PutU32(&inner, *r.response_flags);
  Bytes plain;
  PutU32(&plain, static_cast<uint32_t>(inner.size() + 4));
  PutBytes(&plain, inner);
  PutU32(&plain, static_cast<uint32_t>(r.body.size() + 4));
  PutBytes(&plain, r.body);
  return plain;
}

// Enciphers a plain block as a server of encrypt |type| would; |tag|
// receives the SM4-GCM tag.
inline Bytes Encipher(uint8_t type, const std::string& d2_key, const Bytes& plain, uint8_t tag[16]) {
  const std::string key = Key16(d2_key);
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  Bytes out(plain.size() + 32);
  switch (type) {
    case 1:
    case 2: {
      const std::string tea_key = type == 1 ? key : KeySettings::GetInstance().Get(KeyId::kPacketFixedTeaKey);
      int n = 0;
      TeaEncrypt(plain.data(), static_cast<int>(plain.size()), reinterpret_cast<const uint8_t*>(tea_key.data()),
                 out.data(), &n);
      out.resize(static_cast<size_t>(n));
      return out;
    }
    case 4: {
      size_t n = out.size();
      Sm4EcbEncrypt(plain.data(), plain.size(), out.data(), &n, k);
      out.resize(n);
      return out;
    }
    case 5: {
      const std::string iv = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmIv);
      const std::string aad = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmAad);
      size_t n = out.size();
      size_t tag_len = 16;
      Sm4GcmEncryptShortIv(plain.data(), plain.size(), out.data(), &n, tag, &tag_len, k,
                           reinterpret_cast<const uint8_t*>(iv.data()),
                           reinterpret_cast<const uint8_t*>(aad.data()), 16);
      out.resize(n);
      return out;
    }
    case 6: {
      std::string iv = KeySettings::GetInstance().Get(KeyId::kPacketAesIv);
      im::basic::NQCopyOnWriteBuffer cipher;
      AesCbcEncrypt(plain.data(), plain.size(), &cipher, key, reinterpret_cast<uint8_t*>(iv.data()));
      return ToBytes(cipher);
    }
    default:
      return plain;
  }
}

// Outer head and total length around an already enciphered block.
inline Bytes Wrap(uint8_t type, const std::string& tiny_id_text, const uint8_t tag[16], const Bytes& cipher) {
  Bytes packet;
  PutU32(&packet, 6000);
  packet.push_back(type);
  packet.push_back(20);
  PutStr(&packet, tiny_id_text);
  packet.insert(packet.end(), tag, tag + 16);
  PutBytes(&packet, cipher);
  Bytes framed;
  PutU32(&framed, static_cast<uint32_t>(packet.size() + 4));
  PutBytes(&framed, packet);
  return framed;
}

inline Bytes BuildResponse(const Response& r) {
  uint8_t tag[16] = {};
  const Bytes cipher = Encipher(r.encrypt_type, r.d2_key, ResponsePlainBlock(r), tag);
  return Wrap(r.encrypt_type, r.tiny_id_text, tag, cipher);
}

}  // namespace sso_test

#endif  // NEROVA_TESTS_NETWORK_SSO_TEST_BYTES_H_
