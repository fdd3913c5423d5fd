/*
 * Packs a ticket's three secrets into one buffer, encrypts it behind a clear header, and reverses
 * both steps on opening. Seal and Open take the 32-byte key that DeriveKey makes; SourceOf reads
 * from the header which kind of key was used, before a key is needed. A failed derivation travels
 * as an empty key, which Gcm::SetKey refuses, so Seal then returns empty and Open false. Both
 * directions must keep the same field order and the same AdditionalData, or stored values stop
 * opening.
 */
#include "core/foundation/ticket/login_ticket_sealer.h"

#include <mbedtls/gcm.h>
#include <mbedtls/md.h>
#include <mbedtls/platform_util.h>

#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/random_bytes.h"

namespace {

// Wipes a buffer that held secrets before it is dropped.
class ScopedWipe {
 public:
  // Declare the guard after its string: locals are destroyed in reverse order, so the wipe runs
  // while the string is still alive.
  explicit ScopedWipe(std::string* s) : s_(s) {}
  ~ScopedWipe() {
    if (!s_->empty()) mbedtls_platform_zeroize(s_->data(), s_->size());
  }
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;

 private:
  std::string* s_;
};

// Owns the cipher context, so each early return in Seal and Open frees it. Not copyable, since two
// copies would free the same context.
class Gcm {
 public:
  Gcm() { mbedtls_gcm_init(&ctx_); }
  ~Gcm() { mbedtls_gcm_free(&ctx_); }
  Gcm(const Gcm&) = delete;
  Gcm& operator=(const Gcm&) = delete;
  bool SetKey(std::string_view key) {
    // The length check comes first because mbedtls is told 256 bits and reads 32 bytes whatever
    // the view holds.
    return key.size() == LoginTicketSealer::kKeyLength &&
           mbedtls_gcm_setkey(&ctx_, MBEDTLS_CIPHER_ID_AES,
                              reinterpret_cast<const unsigned char*>(key.data()), 256) == 0;
  }
  mbedtls_gcm_context* get() { return &ctx_; }

 private:
  mbedtls_gcm_context ctx_;
};

// Big-endian on every platform: 300 becomes 00 00 01 2C.
void AppendUint32(uint32_t v, std::string* out) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendUint64(uint64_t v, std::string* out) {
  for (int shift = 56; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendField(const std::string& field, std::string* out) {
  AppendUint32(static_cast<uint32_t>(field.size()), out);
  out->append(field);
}

// Reads one length-prefixed field at *pos; false when it runs past the end.
bool ReadField(std::string_view in, size_t* pos, std::string* field) {
  // |*pos| never exceeds in.size(), so the subtraction cannot wrap. Comparing the bytes left with
  // |length|, rather than adding |length| to |*pos|, keeps a huge length from overflowing.
  if (in.size() - *pos < 4) return false;
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(in[*pos + i]);
  *pos += 4;
  if (in.size() - *pos < length) return false;
  field->assign(in.substr(*pos, length));
  *pos += length;
  return true;
}

// The sealed value's two header bytes and the account it belongs to.
std::string AdditionalData(std::string_view header, const LoginUserTicket& ticket) {
  // The fixed-width parts come first (2 + 4 + 8 = 14 bytes) and the user ID last, so the ID needs
  // no length prefix to be unambiguous.
  std::string aad(header.substr(0, 2));
  AppendUint32(ticket.sdk_app_id, &aad);
  AppendUint64(ticket.tiny_id, &aad);
  aad.append(ticket.user_id);
  return aad;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::string LoginTicketSealer::DeriveKey(std::string_view secret) {
  if (secret.empty()) return std::string();
  // The secret is the HMAC key and the salt is the message. A changed salt gives another key, and
  // values sealed before no longer open.
  const std::string salt = KeySettings::GetInstance().Get(KeyId::kLoginTicketKeySalt);
  std::string key(kKeyLength, '\0');
  const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  if (sha256 == nullptr ||
      mbedtls_md_hmac(sha256, Bytes(secret), secret.size(), Bytes(salt), salt.size(),
                      reinterpret_cast<unsigned char*>(key.data())) != 0) {
    return std::string();
  }
  return key;
}

std::string LoginTicketSealer::Seal(std::string_view key, KeySource source, const LoginUserTicket& ticket) {
  Gcm gcm;
  if (!gcm.SetKey(key)) return std::string();
  std::string plain;
  ScopedWipe wipe_plain(&plain);
  AppendField(ticket.a2, &plain);
  AppendField(ticket.d2, &plain);
  AppendField(ticket.d2_key, &plain);

  // Fields of 3, 2 and 16 bytes make 3 * 4 + 21 = 33 bytes of plaintext, and so 14 + 33 + 16 = 63
  // sealed bytes.
  std::string sealed(kHeaderLength + plain.size() + kTagLength, '\0');
  sealed[0] = static_cast<char>(kVersion);
  sealed[1] = static_cast<char>(source);
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // A nonce repeated under one key breaks GCM, so without random bytes nothing is sealed.
  if (!FillRandomBytes(out + 2, kNonceLength)) return std::string();
  // Needs the version and source bytes already written, as they are part of the authenticated
  // data.
  const std::string aad = AdditionalData(sealed, ticket);
  if (mbedtls_gcm_crypt_and_tag(gcm.get(), MBEDTLS_GCM_ENCRYPT, plain.size(), out + 2, kNonceLength,
                                Bytes(aad), aad.size(), Bytes(plain), out + kHeaderLength, kTagLength,
                                out + kHeaderLength + plain.size()) != 0) {
    return std::string();
  }
  return sealed;
}

std::optional<LoginTicketSealer::KeySource> LoginTicketSealer::SourceOf(std::string_view sealed) {
  // The size test guards the reads of bytes 0 and 1, and guarantees Open that its length
  // subtraction does not go below zero.
  if (sealed.size() < kHeaderLength + kTagLength || static_cast<uint8_t>(sealed[0]) != kVersion) {
    return std::nullopt;
  }
  const auto source = static_cast<KeySource>(sealed[1]);
  if (source != KeySource::kAppKey && source != KeySource::kInstallationKey) return std::nullopt;
  return source;
}

bool LoginTicketSealer::Open(std::string_view key, std::string_view sealed, LoginUserTicket* ticket) {
  if (!SourceOf(sealed)) return false;
  Gcm gcm;
  if (!gcm.SetKey(key)) return false;
  const size_t length = sealed.size() - kHeaderLength - kTagLength;
  const std::string aad = AdditionalData(sealed, *ticket);
  std::string plain(length, '\0');
  ScopedWipe wipe_plain(&plain);
  const unsigned char* in = Bytes(sealed);
  if (mbedtls_gcm_auth_decrypt(gcm.get(), length, in + 2, kNonceLength, Bytes(aad), aad.size(),
                               in + kHeaderLength + length, kTagLength, in + kHeaderLength,
                               reinterpret_cast<unsigned char*>(plain.data())) != 0) {
    return false;
  }
  // Parsed into locals first, so a failure in a later field leaves |ticket| as it was.
  std::string a2, d2, d2_key;
  ScopedWipe wipe_a2(&a2), wipe_d2(&d2), wipe_d2_key(&d2_key);
  size_t pos = 0;
  // The three fields must fill the plaintext exactly; leftover bytes are refused.
  if (!ReadField(plain, &pos, &a2) || !ReadField(plain, &pos, &d2) || !ReadField(plain, &pos, &d2_key) ||
      pos != plain.size()) {
    return false;
  }
  // Swapped in, so the ticket's old values are wiped on the way out.
  ticket->a2.swap(a2);
  ticket->d2.swap(d2);
  ticket->d2_key.swap(d2_key);
  return true;
}
