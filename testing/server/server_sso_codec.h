// ServerSsoCodec: the server's side of the SSO packet wire, written apart
// from the client's packet class: it decodes requests (light packets and
// full packets of every encrypt type) and encodes responses and pushes. For
// tests it also encodes requests and decodes responses, so a test can play
// the client without the client's code.
//
// Frames (all integers big-endian; "str" is a u32 length that counts its own
// 4 bytes, then the text):
//   request:  u32 total | outer head: u32 leading, u8 type, str d2, u8 20,
//             str tiny id, str reserved, u32 head flags, str version, 16-byte
//             tag | enciphered(inner head, u32 body length + 4, body)
//   response: u32 total | outer head: u32 leading, u8 type, u8 20, str tiny
//             id, 16-byte tag | enciphered(inner head: u32 inner length,
//             u32 sequence, u32 code, str message, str command, str cookie,
//             [u32 response flags], u32 body length + 4, body)
//   light:    u32 total | u32 version | u32 sequence | u8-length command |
//             u8-length extra text | u32 client IPv4
//
// Keys: type 2 uses KeySettings' fixed TEA key; types 1, 4, 5 and 6 use the
// user's 16-byte D2 key (a shorter key is filled with zero bytes, a longer
// one cut at 16); type 5 takes its IV and additional data from KeySettings,
// type 6 its IV. Types 3 and above 6 are refused.
//
// Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_SERVER_SSO_CODEC_H_
#define NEROVA_TESTING_SERVER_SERVER_SSO_CODEC_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testing/server/sso_request.h"

namespace nerova::testing {

// The fields of a response (or push) that the codec writes or reads.
struct SsoResponseHead {
  uint32_t leading = 6000;
  uint8_t encrypt_type = 0;
  uint8_t fixed_20 = 20;
  std::string tiny_id_text;
  std::array<uint8_t, 16> tag{};
  uint32_t sequence = 0;
  int32_t code = 0;
  std::string message;
  std::string command;
  std::string session_cookie;
  bool has_response_flags = true;
  uint32_t response_flags = 0;
};

class ServerSsoCodec {
 public:
  ServerSsoCodec() = delete;

  static constexpr uint32_t kLeading = 6000;
  static constexpr uint8_t kFixed20 = 20;
  static constexpr uint32_t kLightVersion = 20210125;
  static constexpr uint32_t kCompressedFlag = 1;
  // Inflated bodies are capped (a compressed answer never grows past this).
  static constexpr size_t kMaxInflatedSize = 64u << 20;

  // True when the frame (length field included) carries a light head: the
  // word after the length is the light version, not the leading 6000.
  static bool IsLightFrame(std::string_view frame);

  // The 16-byte key of |encrypt_type| for a user with |d2_key|.
  static std::string KeyFor(uint8_t encrypt_type, std::string_view d2_key);

  // Enciphers |plain| under |encrypt_type| with the 16-byte |key| (from
  // KeyFor); type 5 writes its tag. False for types 3 and above 6.
  static bool Encipher(uint8_t encrypt_type, const std::string& key, std::string_view plain, std::string* out,
                       std::array<uint8_t, 16>* tag);
  // The reverse; false for a refused type or a failed decryption.
  static bool Decipher(uint8_t encrypt_type, const std::string& key, std::string_view enciphered,
                       const std::array<uint8_t, 16>& tag, std::string* out);

  // Light packets, either direction.
  static std::string EncodeLight(uint32_t sequence, std::string_view command, std::string_view extra_text,
                                 uint32_t client_ip, uint32_t version = kLightVersion);
  static bool DecodeLight(std::string_view frame, SsoRequest* out);

  // Full requests. DecodeRequestOuter reads the length and the outer head
  // (leaving the enciphered rest in |*enciphered|); DecodeRequestInner
  // deciphers it with |key| and reads the inner head and the body.
  static bool DecodeRequestOuter(std::string_view frame, SsoRequest* out, std::string_view* enciphered);
  static bool DecodeRequestInner(std::string_view enciphered, const std::string& key, SsoRequest* out);
  // A plain (type 0) request whose body is read apart from the rest of its
  // frame. PlainBodyOffset tells, from the first bytes of a frame of
  // |frame_length| bytes, where its body starts: 0 when the frame is not a
  // well-formed plain request or the bytes do not reach its body.
  // DecodePlainRequest reads the frame's bytes before the body (|heads|)
  // and takes the body as it is.
  static size_t PlainBodyOffset(std::string_view frame_start, size_t frame_length);
  static bool DecodePlainRequest(std::string_view heads, size_t frame_length, std::string body, SsoRequest* out);
  // Encodes |request| (its outer and inner head fields, command and body);
  // the type 5 tag is computed. False for a refused type.
  static bool EncodeRequest(const SsoRequest& request, const std::string& key, std::string* out);

  // Full responses and pushes. The body is written as given: compress it
  // first (Compress) when the flags say so.
  static bool EncodeResponse(const SsoResponseHead& head, const std::string& key, std::string_view body,
                             std::string* out);
  // Type 0 only: the bytes of a response that come before a body of
  // |body_size| bytes (its length fields count the body), so that a large
  // body can be written after them without being copied.
  static bool EncodeResponseHead(const SsoResponseHead& head, size_t body_size, std::string* out);
  // Decodes a response as a client reads it; a compressed body is inflated
  // (capped at kMaxInflatedSize; false when it does not inflate).
  static bool DecodeResponse(std::string_view frame, const std::string& key, SsoResponseHead* head,
                             std::string* body);

  static std::string Compress(std::string_view bytes);
  static bool Inflate(std::string_view bytes, std::string* out);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SERVER_SSO_CODEC_H_
