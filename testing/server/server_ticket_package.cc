/*
 * Opens ticket-exchange requests and builds the answers to them. ReadOuter takes the clear fields
 * and a view of the cipher text; the caller then settles on a 16-byte key, with which OpenInner
 * fills the rest of the same struct. Seal enciphers and frames an answer, and BacksigData makes
 * the data for a back-signature reply.
 */
#include "testing/server/server_ticket_package.h"

#include "core/foundation/crypto/tea.h"
#include "testing/server/wire_reader.h"
#include "testing/server/wire_writer.h"

namespace nerova::testing {
namespace {

constexpr char kFixedHead[] =
    "\x1F\x41\x08\x38\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x03\x06\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x01";
// The array contains zero bytes, so its length comes from sizeof less the closing NUL; strlen
// would give 4.
constexpr size_t kFixedHeadLength = sizeof(kFixedHead) - 1;  // 30
constexpr uint16_t kBacksigTag = 0x0172;

const uint8_t* ServerTicketPackageU8(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

bool ServerTicketPackage::ReadOuter(std::string_view package, TicketPackageRequest* out, std::string_view* cipher) {
  WireReader r(package);
  // The total covers the whole package, first and last byte included. The empty() test comes
  // before back(), which needs at least one byte.
  if (r.U8() != 0x02 || r.U16() != package.size() || package.empty() || package.back() != 0x03) return false;
  if (r.Raw(kFixedHeadLength) != std::string_view(kFixedHead, kFixedHeadLength)) return false;
  out->key_mode = r.U8();
  out->random_key = std::string(r.Raw(16));
  const uint16_t marker = r.U16();
  const uint16_t key_length = r.U16();
  out->client_public_key = std::string(r.Raw(key_length));
  // At least the closing 0x03 must be left, or the subtraction below would wrap. With a 25-byte
  // public key the cipher text starts at offset 79.
  if (!r.ok() || r.remaining() < 1) return false;
  // Key agreement needs its marker; back-signature mode must carry neither marker nor public key,
  // and other modes are refused.
  if (out->key_mode == kKeyAgreementMode ? marker != 0x0102 : (out->key_mode != kBacksigMode || marker != 0 ||
                                                                key_length != 0)) {
    return false;
  }
  *cipher = r.Raw(r.remaining() - 1);
  return r.ok();
}

bool ServerTicketPackage::OpenInner(std::string_view cipher, const std::string& key, TicketPackageRequest* out) {
  // TeaDecrypt is given no key length, so it is settled here.
  if (key.size() != 16) return false;
  std::string inner(cipher.size(), '\0');
  int length = static_cast<int>(inner.size());
  if (!TeaDecrypt(ServerTicketPackageU8(cipher), static_cast<int>(cipher.size()), ServerTicketPackageU8(key), reinterpret_cast<uint8_t*>(inner.data()),
                  &length)) {
    return false;
  }
  inner.resize(static_cast<size_t>(length));
  WireReader r(inner);
  r.U8();
  const uint16_t payload_length = r.U16();
  if (r.Raw(4) != std::string_view("\0\0\0\0", 4) || r.Raw(4) != std::string_view("\0\0\x18\x7D", 4) || r.U16() != 0) {
    return false;
  }
  const uint8_t reserve_length = r.U8();
  std::string_view reserve = r.Raw(reserve_length);
  // Cleared so that a reused struct does not keep an earlier back-signature.
  out->backsig.clear();
  if (reserve_length > 0) {
    WireReader t(reserve);
    // The entry must fill the reserve exactly: a 32-byte back-signature makes 38 bytes, 2 + 2 + 2
    // + 32.
    if (t.U16() != 1 || t.U16() != kBacksigTag) return false;
    out->backsig = std::string(t.Raw(t.U16()));
    if (!t.ok() || t.remaining() != 0) return false;
  }
  out->time = r.U32();
  // The payload length counts the four bytes of time just read, so 4 means an empty payload and 20
  // leaves 16 bytes.
  if (!r.ok() || payload_length < 4 || r.remaining() != payload_length - 4u) return false;
  out->payload = std::string(r.rest());
  return true;
}

std::string ServerTicketPackage::Seal(uint8_t reply, std::string_view data, const std::string& key) {
  std::string inner;
  WireWriter i(&inner);
  i.U8(reply);
  i.U8(0);
  i.U16(static_cast<uint16_t>(data.size()));
  i.U8(0);
  i.Raw(data);
  std::string cipher(static_cast<size_t>(TeaEncryptedLength(static_cast<int>(inner.size()))), '\0');
  int written = 0;
  TeaEncrypt(ServerTicketPackageU8(inner), static_cast<int>(inner.size()), ServerTicketPackageU8(key), reinterpret_cast<uint8_t*>(cipher.data()), &written);
  cipher.resize(static_cast<size_t>(written));

  std::string package;
  WireWriter w(&package);
  w.U8(0x02);
  // 20 is the opening byte, the length field and the 17 zero bytes; the extra 1 is the closing
  // byte. A 24-byte cipher text gives 45.
  w.U16(static_cast<uint16_t>(20 + cipher.size() + 1));
  w.Zeros(17);
  w.Raw(cipher);
  w.U8(0x03);
  return package;
}

std::string ServerTicketPackage::BacksigData(const std::string& backsig) {
  std::string data;
  WireWriter w(&data);
  // The leading 2 matches the two TLVs that follow. A 32-byte back-signature gives 44 bytes: 2 + 6
  // + 4 + 32.
  w.U16(2);
  w.U16(0x0001);
  w.U16(2);
  w.Zeros(2);
  w.U16(kBacksigTag);
  w.U16(static_cast<uint16_t>(backsig.size()));
  w.Raw(backsig);
  return data;
}

}  // namespace nerova::testing
