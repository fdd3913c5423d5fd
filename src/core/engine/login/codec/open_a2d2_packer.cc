/*
 * Builds enciphered request packages and reads their answers; both directions are joined by the
 * keys and the back-signature kept as members. Whether |backsig_| is empty selects the mode in
 * Pack and in Unpack alike. Init or SetAgreedKeys has to succeed before the first Pack, which
 * otherwise returns an empty buffer. Pack stores the random key it drew and Unpack may need it, so
 * an answer must be read before the next Pack replaces that key. A 0xB4 answer goes through
 * ReadBacksigTlvs, whose stored value switches the next Pack to the other mode; Reset switches
 * back.
 */
#include "core/engine/login/codec/open_a2d2_packer.h"

#include <string.h>

#include <ctime>
#include <vector>

#include "core/foundation/crypto/ecdh_session_key.h"
#include "core/foundation/crypto/tea.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/storage/config/system_config.h"

namespace {

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kModeKeyAgreement = 0x01;
constexpr uint8_t kModeBacksig = 0x03;
constexpr uint16_t kBacksigTag = 0x0172;
constexpr uint16_t kKeyAgreementMarker = 0x0102;
constexpr size_t kKeyLength = 16;

// Outer head up to the public key: start, length, 14 + 15 fixed bytes, 0x01,
// key mode, random key, marker, public key length.
constexpr size_t kOuterHeadLength = 54;
// Inner head before the reserve, and the time after it.
constexpr size_t kInnerHeadLength = 14;
constexpr size_t kTimeLength = 4;
// Answer: 20 bytes before the ciphertext, the end byte after it.
constexpr size_t kAnswerHeadLength = 20;
// Inner answer head: reply, unread byte, data length, reserve length.
constexpr size_t kInnerAnswerHeadLength = 5;

// The elements without an initialiser are zero, and sizeof copies all 14 into the package, so the
// array size is part of the wire format.
constexpr uint8_t kFixed3[14] = {0x1F, 0x41, 0x08, 0x38};
constexpr uint8_t kFixed17[15] = {0x03, 0x06, 0x00, 0x00, 0x00, 0x00, 0x04};
constexpr uint8_t kInnerFixed[4] = {0x00, 0x00, 0x18, 0x7D};

constexpr char kSuccess[] = "success";
constexpr char kRollback[] = "rollback";

// High byte first: 0x0172 goes out as 01 72.
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v >> 16));
  Put16(out, static_cast<uint16_t>(v));
}

void PutBytes(std::vector<uint8_t>* out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// The bytes are promoted to int before the shift, so the high one is not lost: 01 72 reads as
// 0x0172.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Deciphers |length| bytes under |key| (16 bytes) into |*out|; false when
// the key is unusable or the ciphertext does not check.
bool Decipher(const uint8_t* data, size_t length, const std::string& key, std::vector<uint8_t>* out) {
  // TeaDecrypt takes its lengths as int and the key as a bare pointer, so both sizes have to be
  // checked before the call.
  if (key.size() != kKeyLength || length > static_cast<size_t>(INT32_MAX)) return false;
  out->assign(length, 0);
  // Starts as the size of the buffer; after success it is the length the vector is cut to.
  int out_length = static_cast<int>(length);
  if (!TeaDecrypt(data, static_cast<int>(length), reinterpret_cast<const uint8_t*>(key.data()), out->data(),
                  &out_length)) {
    out->clear();
    return false;
  }
  out->resize(static_cast<size_t>(out_length));
  return true;
}

// Wipes a deciphered answer (it may hold tickets) however Unpack ends.
class ScopedWipe {
 public:
  explicit ScopedWipe(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;
  ~ScopedWipe() {
    // Unlike a plain memset just before the memory is released, explicit_bzero is not dropped as a
    // dead store.
    if (!bytes_->empty()) explicit_bzero(bytes_->data(), bytes_->size());
  }

 private:
  std::vector<uint8_t>* bytes_;
};

// The overwrite has to come before clear(), which only resets the length and leaves the characters
// in memory.
void Wipe(std::string* secret) {
  if (!secret->empty()) explicit_bzero(secret->data(), secret->size());
  secret->clear();
}

}  // namespace

OpenA2D2Packer::OpenA2D2Packer() = default;

OpenA2D2Packer::~OpenA2D2Packer() { Reset(); }

OpenA2D2Packer::AgreedKeys::~AgreedKeys() { Wipe(&shared_key); }

std::optional<OpenA2D2Packer::AgreedKeys> OpenA2D2Packer::Agree(const std::string& server_public_key_hex) {
  // One byte per hex digit is twice what decoding yields, so there is room enough: the 98 digits
  // of an uncompressed secp192k1 point give 49 bytes. Only |decoded| bytes are passed on.
  std::vector<uint8_t> point(server_public_key_hex.size());
  const size_t decoded = CommonUtil::HexDecode(server_public_key_hex, point.data(), point.size());
  AgreedKeys keys;
  const int rc = EcdhComputeSessionKey(point.data(), decoded, &keys.client_public_key, &keys.shared_key);
  if (rc != 0) {
    NEROVA_LOG(kLogError, "ecdh failed code %d", rc);
    return std::nullopt;
  }
  // AgreedKeys cannot be copied; the local is moved into the optional.
  return keys;
}

// Replaces the agreed keys only. |backsig_| is not touched, so a packer that already holds a
// back-signature stays in that mode.
void OpenA2D2Packer::SetAgreedKeys(AgreedKeys keys) {
  Wipe(&shared_key_);
  shared_key_ = std::move(keys.shared_key);
  client_public_key_ = std::move(keys.client_public_key);
}

void OpenA2D2Packer::Init() {
  if (std::optional<AgreedKeys> keys = Agree(SystemConfig::GetInstance()->GetServerPublicKey())) {
    SetAgreedKeys(std::move(*keys));
  }
}

void OpenA2D2Packer::Reset() {
  Wipe(&shared_key_);
  // Cleared without a wipe, since the point is public.
  client_public_key_.clear();
  Wipe(&random_key_);
  Wipe(&backsig_);
}

void OpenA2D2Packer::SetKeysForTesting(const std::string& shared_key, const std::string& client_public_key) {
  shared_key_ = shared_key;
  client_public_key_ = client_public_key;
}

// All sizes are settled before a byte is written, and each refusal returns before |random_key_| is
// replaced, so a refused Pack leaves the key of the previous package in place.
im::basic::NQCopyOnWriteBuffer OpenA2D2Packer::Pack(const im::basic::NQCopyOnWriteBuffer& payload) {
  const bool backsig_mode = !backsig_.empty();
  // The 6 bytes are the TLV count, the tag and the value length, two each: a back-signature of 100
  // bytes makes a reserve of 106, and one of 249 reaches the limit of 255.
  const size_t reserve_length = backsig_mode ? backsig_.size() + 6 : 0;
  // In key-agreement mode this is the payload plus 18. A payload of 65531 bytes still passes the
  // check on payload + 4, but its inner length of 65549 does not fit.
  const size_t inner_length = kInnerHeadLength + reserve_length + kTimeLength + payload.size();
  const size_t public_key_length = backsig_mode ? 0 : client_public_key_.size();
  // The 2-byte lengths must hold their values: a length taken modulo 65536
  // would make the server cut the package elsewhere. (An inner package
  // within 16 bits keeps the cipher length computation in range.)
  const bool fits = reserve_length <= 0xFF && payload.size() + 4 <= 0xFFFF && inner_length <= 0xFFFF;
  const size_t cipher_length = fits ? static_cast<size_t>(TeaEncryptedLength(static_cast<int>(inner_length))) : 0;
  const size_t total_length = kOuterHeadLength + public_key_length + cipher_length + 1;
  // Checked apart from the inner length because the outer fields add to it: an inner package of
  // 65500 bytes with a 25-byte public key already needs 54 + 25 + 1 more, which is 65580.
  if (!fits || total_length > 0xFFFF) {
    NEROVA_LOG(kLogError, "package too large|payload_size:%zu|backsig_size:%zu", payload.size(), backsig_.size());
    return {};
  }
  // TeaEncrypt gets no key length, so a missing or short key must be stopped here. Back-signature
  // mode does not use the agreed key and may go on without it.
  if (!backsig_mode && shared_key_.size() != kKeyLength) {
    NEROVA_LOG(kLogError, "pack without shared key|key_size:%zu", shared_key_.size());
    return {};
  }

  std::vector<uint8_t> inner;
  // With the exact size reserved the vector does not reallocate, which would free blocks holding
  // parts of the payload that the wipe below could not reach.
  inner.reserve(inner_length);
  inner.push_back(0x00);
  // The field counts the 4 time bytes as well: a payload of 100 bytes is announced as 104.
  Put16(&inner, static_cast<uint16_t>(payload.size() + 4));
  Put32(&inner, 0);
  PutBytes(&inner, kInnerFixed, sizeof(kInnerFixed));
  Put16(&inner, 0);
  inner.push_back(static_cast<uint8_t>(reserve_length));
  if (backsig_mode) {
    NEROVA_LOG(kLogInfo, "pack with backsig");
    // The reserve holds a TLV count of 1, then tag, length and value, the same layout
    // ReadBacksigTlvs reads.
    Put16(&inner, 1);
    Put16(&inner, kBacksigTag);
    Put16(&inner, static_cast<uint16_t>(backsig_.size()));
    PutBytes(&inner, backsig_.data(), backsig_.size());
  }
  Put32(&inner, static_cast<uint32_t>(std::time(nullptr)));
  // An empty payload is allowed; the inner package then ends with the time.
  if (!payload.empty()) PutBytes(&inner, payload.cdata(), payload.size());

  // Drawn into a local first, so a failure does not disturb the key that the answer to the
  // previous package may need.
  std::string random_key;
  if (GenerateRandomKey16(&random_key) != 0) {
    NEROVA_LOG(kLogError, "random key failed");
    explicit_bzero(inner.data(), inner.size());
    return {};
  }
  Wipe(&random_key_);
  random_key_ = std::move(random_key);
  // Bound after the new random key is in place. Both choices are members, so this is a reference
  // and makes no further copy of a key.
  const std::string& key = backsig_mode ? random_key_ : shared_key_;

  im::basic::NQCopyOnWriteBuffer package(total_length);
  uint8_t* out = package.data();
  size_t at = 0;
  out[at++] = kStx;
  // The total includes the start and end bytes: 300 is written as 01 2C.
  out[at++] = static_cast<uint8_t>(total_length >> 8);
  out[at++] = static_cast<uint8_t>(total_length);
  memcpy(out + at, kFixed3, sizeof(kFixed3));
  at += sizeof(kFixed3);
  memcpy(out + at, kFixed17, sizeof(kFixed17));
  at += sizeof(kFixed17);
  out[at++] = 0x01;
  out[at++] = backsig_mode ? kModeBacksig : kModeKeyAgreement;
  // Sent in both modes, though the inner package is enciphered under it only in back-signature
  // mode.
  memcpy(out + at, random_key_.data(), kKeyLength);
  at += kKeyLength;
  const uint16_t marker = backsig_mode ? 0 : kKeyAgreementMarker;
  out[at++] = static_cast<uint8_t>(marker >> 8);
  out[at++] = static_cast<uint8_t>(marker);
  out[at++] = static_cast<uint8_t>(public_key_length >> 8);
  out[at++] = static_cast<uint8_t>(public_key_length);
  if (public_key_length > 0) memcpy(out + at, client_public_key_.data(), public_key_length);
  at += public_key_length;
  int written = 0;
  TeaEncrypt(inner.data(), static_cast<int>(inner.size()), reinterpret_cast<const uint8_t*>(key.data()), out + at,
             &written);
  explicit_bzero(inner.data(), inner.size());
  // The end byte falls on the last byte of the buffer only if |written| equals |cipher_length|, so
  // TeaEncryptedLength and TeaEncrypt must agree.
  at += static_cast<size_t>(written);
  out[at++] = kEtx;
  return package;
}

int32_t OpenA2D2Packer::Unpack(const im::basic::NQCopyOnWriteBuffer& package, im::basic::NQCopyOnWriteBuffer* plain,
                               std::string* message) {
  const size_t size = package.size();
  const uint8_t* p = package.cdata();
  // At least one ciphertext byte is required: 21 bytes are refused, 22 go on. This also keeps the
  // reads of the head in range and the subtraction for |cipher_length| from wrapping.
  if (size <= kAnswerHeadLength + 1) {
    NEROVA_LOG(kLogError, "package size too small %zu", size);
    *message = "ZIRUZIZA_TRANSPKG_ERROR|package size too small";
    return kPackageError;
  }
  if (p[0] != kStx || p[size - 1] != kEtx) {
    NEROVA_LOG(kLogError, "package stx/etx error stx:%hhu etx:%hhu", p[0], p[size - 1]);
    *message = "ZIRUZIZA_TRANSPKG_ERROR|package stx/etx error";
    return kPackageError;
  }
  // The field has 16 bits, so an answer longer than 65535 bytes cannot match and is refused here.
  const uint16_t length_field = Get16(p + 1);
  if (length_field != size) {
    NEROVA_LOG(kLogError, "package len error len(in pkg):%hu pkglen:%zu", length_field, size);
    *message = "ZIRUZIZA_TRANSPKG_ERROR|pacage length error";
    return kPackageError;
  }

  const uint8_t* cipher = p + kAnswerHeadLength;
  const size_t cipher_length = size - kAnswerHeadLength - 1;
  std::vector<uint8_t> inner;
  // Declared after |inner| so that it is destroyed first, while the vector still exists.
  ScopedWipe wipe(&inner);
  // The mode is read from the present state, not from the answer, so nothing may change |backsig_|
  // between Pack and the Unpack of its answer.
  if (!backsig_.empty()) {
    if (!Decipher(cipher, cipher_length, random_key_, &inner)) {
      NEROVA_LOG(kLogError, "decrypt package by randykey failed");
      *message = "ZIRUZIZA_DECRYPT_ERROR|randkey decrypt failed!";
      return kRandomKeyDecryptError;
    }
  } else if (!Decipher(cipher, cipher_length, shared_key_, &inner)) {
    // The random key of a key-agreement package travels in the clear, so an
    // answer under it could come from anyone on the path: only the agreed
    // key is accepted here.
    NEROVA_LOG(kLogWarn, "decrypt package by sharedkey failed!");
    NEROVA_LOG(kLogError, "answer not under the agreed key, refused");
    *message = "ZIRUZIZA_BACKSIG_DECRYPT_ERROR|try randkey decrypt failed!";
    return kSharedKeyDecryptError;
  }

  // Five bytes are the smallest inner answer, one with neither reserve nor data; the reads up to
  // index 4 rely on this.
  if (inner.size() <= 4) {
    NEROVA_LOG(kLogError, "raw pkg too small %zu", inner.size());
    *message = "ZIRUZIZA_TRANSPKG_ERROR|0xa0b data length too small";
    return kPackageError;
  }
  const uint8_t reply = inner[0];
  const uint16_t data_length = Get16(inner.data() + 2);
  const uint8_t reserve_length = inner[4];
  // The sum is made in size_t and must match exactly: 100 data bytes and a reserve of 6 need 111.
  // After this check |data| and |data_length| stay inside |inner|.
  if (inner.size() != size_t{reserve_length} + data_length + kInnerAnswerHeadLength) {
    NEROVA_LOG(kLogError, "raw pkg length error datalen:%hu reservelen:%hhu headlen:%zu totallen:%zu", data_length,
               reserve_length, kInnerAnswerHeadLength, inner.size());
    *message = "ZIRUZIZA_TRANSPKG_ERROR|0xa0b data length error";
    return kPackageError;
  }
  const uint8_t* data = inner.data() + kInnerAnswerHeadLength + reserve_length;

  if (reply == 0x00) {
    *message = kSuccess;
    plain->SetData(data, data_length);
    return 0;
  }
  if (reply == kReplyBacksig) {
    *message = kRollback;
    NEROVA_LOG(kLogWarn, "reply 0xb4, need retry with backsig");
    // A malformed list replaces "rollback" with its own message; otherwise that text stays.
    return ReadBacksigTlvs(data, data_length, message);
  }
  NEROVA_LOG(kLogWarn, "reply %hhx, need retry with backsig", reply);
  // The reply is 1 to 255 here, so it cannot be mistaken for one of the negative error codes.
  return reply;
}

int32_t OpenA2D2Packer::ReadBacksigTlvs(const uint8_t* data, uint16_t length, std::string* message) {
  // Six bytes are the count and one TLV head with an empty value.
  if (length <= 5) {
    NEROVA_LOG(kLogError, "datalen too small:%hu", length);
    *message = "ZIRUZIZA_TRANSPKG_ERROR|tlv data length too small";
    return kPackageError;
  }
  const uint16_t count = Get16(data);
  size_t at = 2;
  for (uint16_t i = 0; i < count; ++i) {
    if (at + 4 > length) {
      NEROVA_LOG(kLogError, "tlv data truncate");
      *message = "ZIRUZIZA_TRANSPKG_ERROR|tlv data truncate!";
      return kPackageError;
    }
    const uint16_t tag = Get16(data + at);
    const uint16_t value_length = Get16(data + at + 2);
    at += 4;
    // A value may end exactly at |length|: with 10 bytes and the first value starting at 6, a
    // length of 4 passes and 5 is refused.
    if (at + value_length > length) {
      NEROVA_LOG(kLogError, "tlv data too big");
      *message = "ZIRUZIZA_TRANSPKG_ERROR|tlv data length error";
      return kPackageError;
    }
    if (tag == kBacksigTag) {
      NEROVA_LOG(kLogWarn, "got backsig|size:%hu", value_length);
      if (value_length == 0 || value_length > kMaxBacksigLength) {
        // An empty one would not switch modes, and a longer one cannot be
        // sent back in the one-byte reserve length.
        NEROVA_LOG(kLogError, "backsig size unusable, ignored|size:%hu", value_length);
      } else {
        // When the tag occurs more than once, the last usable value wins.
        Wipe(&backsig_);
        backsig_.assign(reinterpret_cast<const char*>(data + at), value_length);
      }
    }
    // Moves past the value whatever its tag, which is how other tags are skipped.
    at += value_length;
  }
  // Also the result when the list held no usable back-signature; |backsig_| then keeps what it
  // had.
  return kReplyBacksig;
}
