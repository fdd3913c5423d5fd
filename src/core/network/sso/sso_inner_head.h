// SsoInnerHead: the enciphered head of a full SSO packet: sequence, app and
// network facts, the A2 ticket, the command, the session cookie and the
// device id in a request; sequence, result code and message, command,
// session cookie and response flags in a response. Owned by its SsoPacket;
// logic thread.
//
// A request is written as: u32 inner head length (this whole head), u32
// sequence, u32 qul app id, u32 sdk app id, u8 network type, 11 zero bytes,
// str a2, str command, str session cookie, str device id, str reserved text,
// then the trailer as a u16 length that counts its own 2 bytes and the text.
// A response is read as: u32 inner head length, u32 sequence, u32 error code
// (signed), str error message, str command, str session cookie, and u32
// response flags only when the bytes read so far are fewer than the inner
// head length.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_INNER_HEAD_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_INNER_HEAD_H_

#include <cstddef>
#include <cstdint>
#include <string>

class SsoWireReader;
class SsoWireWriter;

class SsoInnerHead {
 public:
  static constexpr size_t kReservedSize = 11;
  // Bytes of a request inner head besides its six texts.
  static constexpr size_t kRequestFixedSize = 50;
  // Bit 0 of the response flags: the body is zlib-compressed.
  static constexpr uint32_t kCompressedBody = 1;

  SsoInnerHead();

  size_t RequestSize() const;
  // False when the head would not fit its u32 length or the trailer its u16
  // length (nothing is written then).
  bool CanEncodeRequest() const;
  void EncodeRequest(SsoWireWriter* writer) const;
  // False when a field does not fit or a text length is below 4.
  bool DecodeResponse(SsoWireReader* reader);

  uint32_t sequence = 0;
  uint32_t qul_app_id = 0;
  uint32_t sdk_app_id = 0;
  uint8_t network_type = 0;
  std::string a2;
  std::string command;
  std::string session_cookie;
  std::string device_id;
  std::string reserved_text;
  std::string trailer;

  // Filled only by DecodeResponse.
  int32_t error_code = 0;
  std::string error_message;
  uint32_t response_flags = 0;
};

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_INNER_HEAD_H_
