// ServerTicketPackage: the login server's side of the ticket-exchange
// transport package, written apart from the client's packer with the
// service's own wire reader and writer.
//
// Request (big-endian): 0x02 | u16 total | 29 fixed bytes | 0x01 | u8 key
// mode (1 key agreement, 3 back-signature) | 16-byte random key | u16 marker
// (0x0102 or 0) | u16 public key length | public key | TEA(inner) | 0x03.
// Inner: 0x00 | u16 payload length + 4 | 4 zero bytes | 00 00 18 7D | u16 0 |
// u8 reserve length | reserve (back-signature mode: u16 1, u16 0x0172, u16
// length, back-signature) | u32 time | payload.
// Answer: 0x02 | u16 total | 17 bytes | TEA(reply | 0 | u16 data length |
// u8 0 | data) | 0x03.
//
// Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_SERVER_TICKET_PACKAGE_H_
#define NEROVA_TESTING_SERVER_SERVER_TICKET_PACKAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace nerova::testing {

// What a request package carries.
struct TicketPackageRequest {
  uint8_t key_mode = 0;
  std::string random_key;
  std::string client_public_key;
  // Inner package (after OpenInner).
  std::string backsig;
  uint32_t time = 0;
  std::string payload;
};

class ServerTicketPackage {
 public:
  static constexpr uint8_t kKeyAgreementMode = 0x01;
  static constexpr uint8_t kBacksigMode = 0x03;
  static constexpr uint8_t kReplySuccess = 0x00;
  static constexpr uint8_t kReplyBacksig = 0xB4;

  ServerTicketPackage() = delete;

  // Reads the clear part; |*cipher| is the enciphered inner package. False
  // for anything that does not follow the layout.
  static bool ReadOuter(std::string_view package, TicketPackageRequest* out, std::string_view* cipher);
  // Deciphers and reads the inner package; false when the key does not
  // open it or the layout is off.
  static bool OpenInner(std::string_view cipher, const std::string& key, TicketPackageRequest* out);

  // The answer package: |reply| and |data| enciphered under |key|.
  static std::string Seal(uint8_t reply, std::string_view data, const std::string& key);
  // The data of a 0xB4 reply: two TLVs, 0x0001 (unused) and 0x0172 with the
  // back-signature.
  static std::string BacksigData(const std::string& backsig);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SERVER_TICKET_PACKAGE_H_
