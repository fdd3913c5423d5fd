/*
 * Turns a packet's heads and body into wire bytes and back. Packing copies ticket and device
 * values into the heads, measures them, writes inner head, length and body as one plain block,
 * enciphers it, and writes the outer head last, once the total size and tag are known. Unpacking
 * checks the total, reads the outer head, deciphers, reads the inner head, then slices, copies or
 * inflates the body. SetCommand belongs before Pack because it picks the encrypt type. The unpack
 * methods share body_, the last error and the session flags, and replace body_ only on success.
 */
#include "core/network/sso/sso_packet.h"

#include <zlib.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <limits>
#include <utility>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/tea.h"
#include "core/foundation/crypto/tea_crypter.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/random_generator.h"
#include "core/foundation/util/common_util.h"
#include "core/network/sso/sso_wire_reader.h"
#include "core/network/sso/sso_wire_writer.h"
#include "core/storage/config/system_config.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using Key16 = std::array<uint8_t, 16>;

// Block size of SM4 and AES, used as the room their output may need beyond the plain size. TEA
// sizes come from TeaEncryptedLength instead.
constexpr size_t kBlockSize = 16;

// One counter for the process, seeded on first use (before the first packet).
uint32_t NextSequence() {
  // fetch_add returns the old value, so a seed of 41 makes the first sequence 42; the counter
  // wraps at 2^32. Relaxed order is enough, as only distinct numbers matter and no other data is
  // published through it.
  static std::atomic<uint32_t> counter{RandomGenerator::GetInstance()->NextUint32()};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The first 16 bytes of |text|, zero-padded.
Key16 ToKey16(const std::string& text) {
  Key16 key{};
  std::memcpy(key.data(), text.data(), std::min(text.size(), key.size()));
  return key;
}

Key16 Setting16(KeyId id) { return ToKey16(KeySettings::GetInstance().Get(id)); }

// Gates both PackFull and UnpackSso. CipherCapacity depends on it, since its default branch would
// give type 3 a size as well.
bool IsSupportedEncryptType(uint8_t type) { return type <= 6 && type != 3; }

// Types deciphered with the account's D2 key, which only the server's
// session of that account holds.
bool IsSessionKeyType(uint8_t type) { return type == 1 || type >= 4; }

// Tiny id 0 is sent as an empty text, not as "0".
std::string TinyIdText(uint64_t tiny_id) { return tiny_id == 0 ? std::string() : std::to_string(tiny_id); }

// Room the cipher of |type| needs for |size| plain bytes.
size_t CipherCapacity(uint8_t type, size_t size) {
  // For types 4 to 6, 100 plain bytes get 116 bytes of room. The narrowing to int is sound because
  // PackFull has already bounded |size| below INT_MAX.
  switch (type) {
    case 0:
      return size;
    case 1:
    case 2:
      return static_cast<size_t>(TeaEncryptedLength(static_cast<int>(size)));
    default:
      return size + kBlockSize;
  }
}

// Enciphers |size| bytes of |plain| into |out| (CipherCapacity bytes).
// Returns the enciphered size, or 0 on failure. |tag| receives the GCM tag.
size_t Encipher(uint8_t type, const Key16& key, const uint8_t* plain, size_t size, uint8_t* out, uint8_t* tag) {
  // Zero can stand for failure because the plain block is never empty: it holds at least the
  // four-byte body length.
  switch (type) {
    case 0:
      std::memcpy(out, plain, size);
      return size;
    case 1:
    case 2: {
      // Type 1 uses the ticket's key and type 2 the configured one, so type 2 does not depend on a
      // login. Decipher must make the same choice.
      const Key16 tea_key = type == 1 ? key : Setting16(KeyId::kPacketFixedTeaKey);
      TeaCrypter crypter;
      crypter.SetFlags(0, 0);
      crypter.SetKey(tea_key.data(), tea_key.size());
      int out_length = 0;
      if (!crypter.Encrypt(plain, static_cast<int>(size), out, &out_length)) return 0;
      return static_cast<size_t>(out_length);
    }
    case 4: {
      // Goes in as the room in |out| and comes back as the enciphered size.
      size_t out_length = size + kBlockSize;
      return Sm4EcbEncrypt(plain, size, out, &out_length, key.data()) == kSm4Ok ? out_length : 0;
    }
    case 5: {
      const Key16 iv = Setting16(KeyId::kPacketSm4GcmIv);
      const Key16 aad = Setting16(KeyId::kPacketSm4GcmAad);
      // SystemConfig may supply a replacement cipher; the built-in one serves when none is set.
      // Decipher looks up its counterpart the same way.
      im::PacketEncryptFunction encrypt = SystemConfig::GetInstance()->GetPacketEncryptFunction();
      if (encrypt == nullptr) encrypt = &Sm4GcmEncryptShortIv;
      size_t out_length = size + kBlockSize;
      size_t tag_length = SsoOuterHead::kTagSize;
      const int result =
          encrypt(plain, size, out, &out_length, tag, &tag_length, key.data(), iv.data(), aad.data(), aad.size());
      // A reported size beyond the room counts as failure, so PackFull never sizes the packet past
      // its storage.
      return result == 0 && out_length <= size + kBlockSize ? out_length : 0;
    }
    case 6: {
      // A local copy for each call, so a change the cipher makes to the IV cannot carry over to
      // the next packet.
      Key16 iv = Setting16(KeyId::kPacketAesIv);
      NQCopyOnWriteBuffer cipher;
      // AES fills a buffer of its own, so its size is checked against the room in |out| before the
      // copy.
      if (!AesCbcEncrypt(plain, size, &cipher, std::string(key.begin(), key.end()), iv.data()) ||
          cipher.size() > size + kBlockSize) {
        return 0;
      }
      std::memcpy(out, cipher.cdata(), cipher.size());
      return cipher.size();
    }
    default:
      return 0;
  }
}

// Deciphers |size| bytes into *out; false on any cipher failure.
bool Decipher(uint8_t type, const Key16& key, const uint8_t* tag, const uint8_t* data, size_t size,
              NQCopyOnWriteBuffer* out) {
  switch (type) {
    case 1:
    case 2: {
      // TEA counts in int; a larger size would turn into a wrong or negative length in the cast.
      if (size > static_cast<size_t>(INT_MAX)) return false;
      const Key16 tea_key = type == 1 ? key : Setting16(KeyId::kPacketFixedTeaKey);
      TeaCrypter crypter;
      crypter.SetFlags(0, 0);
      crypter.SetKey(tea_key.data(), tea_key.size());
      NQCopyOnWriteBuffer plain(size);
      int out_length = static_cast<int>(size);
      if (!crypter.Decrypt(data, static_cast<int>(size), plain.data(), &out_length)) return false;
      plain.SetSize(static_cast<size_t>(out_length));
      *out = std::move(plain);
      return true;
    }
    case 4: {
      NQCopyOnWriteBuffer plain(size);
      size_t out_length = size;
      if (Sm4EcbDecrypt(data, size, plain.data(), &out_length, key.data()) != kSm4Ok) return false;
      plain.SetSize(out_length);
      *out = std::move(plain);
      return true;
    }
    case 5: {
      const Key16 iv = Setting16(KeyId::kPacketSm4GcmIv);
      const Key16 aad = Setting16(KeyId::kPacketSm4GcmAad);
      im::PacketDecryptFunction decrypt = SystemConfig::GetInstance()->GetPacketDecryptFunction();
      if (decrypt == nullptr) decrypt = &Sm4GcmDecryptShortIv;
      NQCopyOnWriteBuffer plain(size);
      size_t out_length = size;
      // The length check comes before SetSize, so a replacement function that reports too much
      // cannot extend the plain text past what was allocated.
      if (decrypt(data, size, plain.data(), &out_length, tag, SsoOuterHead::kTagSize, key.data(), iv.data(),
                  aad.data(), aad.size()) != 0 ||
          out_length > size) {
        return false;
      }
      plain.SetSize(out_length);
      *out = std::move(plain);
      return true;
    }
    case 6: {
      Key16 iv = Setting16(KeyId::kPacketAesIv);
      return AesCbcDecrypt(data, size, out, std::string(key.begin(), key.end()), iv.data());
    }
    // Type 0 would also end here; UnpackSso reads such packets in place and does not call Decipher
    // for them.
    default:
      return false;
  }
}

}  // namespace

// Fixes the kind of packet for its lifetime: either light_head_ alone is set, or outer_head_ and
// inner_head_ together. The other methods branch on which pointer is null.
SsoPacket::SsoPacket(bool use_light_head) {
  if (use_light_head) {
    light_head_ = std::make_unique<SsoLightHead>();
    light_head_->sequence = NextSequence();
  } else {
    outer_head_ = std::make_unique<SsoOuterHead>();
    inner_head_ = std::make_unique<SsoInnerHead>();
    inner_head_->sequence = NextSequence();
  }
}

SsoPacket::~SsoPacket() = default;

// The command is stored as given; the lower-case copy serves only the comparison. The encrypt type
// is taken from the ticket now, whereas the keys are read later, in PackFull.
void SsoPacket::SetCommand(const std::string& command) {
  if (light_head_) {
    light_head_->command = command;
    return;
  }
  inner_head_->command = command;
  std::string lower = command;
  CommonUtil::ToLower(&lower);
  if (lower == "heartbeat.alive") {
    outer_head_->encrypt_type = 0;
  } else if (lower == "velrun64.trans_emp" || lower == "velrun64.trans_emp_reg_online" ||
             lower == "velrun64.trans_emp_test" || lower == "imopenstat.im_native_sdk_report_v2") {
    outer_head_->encrypt_type = 2;
  } else {
    const TicketPtr ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
    // An ended session leaves an empty ticket behind: it counts as none.
    const bool has_account = ticket && (ticket->tiny_id != 0 || !ticket->user_id.empty());
    // Wider than the head's byte on purpose: a ticket type of 258 cast directly would become 2 and
    // pass as supported, while 0xFF is refused when packing.
    const uint32_t type = has_account ? ticket->encrypt_type : 1;
    // A type that does not fit the byte is unsupported; keep it so.
    outer_head_->encrypt_type = type > 0xFF ? 0xFF : static_cast<uint8_t>(type);
  }
}

// The reference points into the head, so it lasts no longer than the packet and changes with the
// next SetCommand.
const std::string& SsoPacket::GetCommand() const {
  return light_head_ ? light_head_->command : inner_head_->command;
}

void SsoPacket::SetSequence(uint32_t sequence) {
  if (light_head_) {
    light_head_->sequence = sequence;
  } else {
    inner_head_->sequence = sequence;
  }
}

uint32_t SsoPacket::GetSequence() const { return light_head_ ? light_head_->sequence : inner_head_->sequence; }

int32_t SsoPacket::GetErrorCode() const { return inner_head_ ? inner_head_->error_code : 0; }

std::string SsoPacket::GetErrorMessage() const { return inner_head_ ? inner_head_->error_message : std::string(); }

std::string SsoPacket::GetSessionCookie() const {
  return inner_head_ ? inner_head_->session_cookie : std::string();
}

void SsoPacket::SetSessionCookie(const std::string& cookie) {
  if (inner_head_) inner_head_->session_cookie = cookie;
}

// Bits can be added but not cleared here: 0x4 on the default 0x3FFF3 gives 0x3FFF7.
void SsoPacket::AddHeadFlags(uint32_t bits) {
  if (outer_head_) outer_head_->head_flags |= bits;
}

std::string SsoPacket::GetClientIP() const {
  if (!light_head_) return std::string();
  const uint32_t ip = light_head_->client_ip;
  return FormatString("%hhu.%hhu.%hhu.%hhu", static_cast<unsigned char>(ip >> 24),
                      static_cast<unsigned char>(ip >> 16), static_cast<unsigned char>(ip >> 8),
                      static_cast<unsigned char>(ip));
}

uint8_t SsoPacket::GetEncryptType() const { return outer_head_ ? outer_head_->encrypt_type : 0; }

bool SsoPacket::Pack(NQCopyOnWriteBuffer* out) {
  if (light_head_) return light_head_->Encode(out);
  return PackSso(out);
}

bool SsoPacket::Pack(NQCopyOnWriteBuffer* out, NQCopyOnWriteBuffer* tail) {
  *tail = NQCopyOnWriteBuffer();
  if (light_head_) return light_head_->Encode(out);
  return PackFull(out, PacksBodyApart() ? tail : nullptr);
}

bool SsoPacket::PacksBodyApart() const {
  // Only type 0 qualifies, since a cipher needs the whole block at once. The size threshold also
  // guarantees that the subtraction of kBodyLeadSize in PackFull cannot wrap.
  return outer_head_ && outer_head_->encrypt_type == 0 && body_.size() >= kBodyApartSize;
}

bool SsoPacket::PackSso(NQCopyOnWriteBuffer* out) { return PackFull(out, nullptr); }

// For full packets only: both heads are used without a null check. A non-null |tail| requires that
// PacksBodyApart() is true.
bool SsoPacket::PackFull(NQCopyOnWriteBuffer* out, NQCopyOnWriteBuffer* tail) {
  SystemConfig* config = SystemConfig::GetInstance();
  Key16 key{};
  // Read at packing time, so a packet built before a login still carries the ticket in force now.
  // Without a ticket the head fields keep their values.
  if (const TicketPtr ticket = config->GetLoginUserTicket()) {
    key = ToKey16(ticket->d2_key);
    outer_head_->d2 = ticket->d2;
    outer_head_->tiny_id_text = TinyIdText(ticket->tiny_id);
    inner_head_->a2 = ticket->a2;
  }
  // These fields must be set before the RequestSize calls below: the sizes are measured from them,
  // and SsoWireWriter checks no bounds.
  inner_head_->qul_app_id = config->GetQulAppID();
  inner_head_->sdk_app_id = config->GetSDKAppID();
  inner_head_->network_type = static_cast<uint8_t>(config->GetNetworkType());
  inner_head_->device_id = config->GetDeviceID();

  const uint8_t type = outer_head_->encrypt_type;
  if (!IsSupportedEncryptType(type) || !inner_head_->CanEncodeRequest()) return false;

  // Plain block: inner head, u32 (body size + 4), body.
  const size_t plain_size = inner_head_->RequestSize() + 4 + body_.size();
  const size_t outer_size = outer_head_->RequestSize();
  // Every length field is a u32 and TEA counts in int: refuse what would not
  // fit rather than write a wrong length.
  if (plain_size > static_cast<size_t>(INT_MAX) - 2 * kBlockSize) return false;
  // The limit above stays 32 bytes under INT_MAX, leaving headroom for what a cipher adds. This is
  // an upper bound; the real size is known only after Encipher.
  const size_t capacity = CipherCapacity(type, plain_size);
  if (4 + outer_size + capacity > std::numeric_limits<uint32_t>::max()) return false;

  // The body kept apart (plain packets only) is not part of this buffer.
  const size_t apart = tail != nullptr ? body_.size() - kBodyLeadSize : 0;
  // For a 100000-byte body packed apart, 67232 bytes are left out and 32768 stay here.
  const size_t packet_capacity = 4 + outer_size + capacity - apart;
  NQCopyOnWriteBuffer packet;
  // Writing into shared storage would change bytes that others hold, possibly body_ itself. The
  // halving test avoids keeping an oversized storage: for 1000 bytes needed, a capacity of 1800 is
  // reused and 4000 is not.
  if (out->IsSoleOwner() && out->capacity() >= packet_capacity && out->capacity() / 2 <= packet_capacity) {
    packet = std::move(*out);
    packet.SetSize(packet_capacity);
  } else {
    packet = NQCopyOnWriteBuffer(packet_capacity);
  }
  // Leaves a gap for the total length and the outer head, which are written after the block.
  uint8_t* cipher_area = packet.data() + 4 + outer_size;
  NQCopyOnWriteBuffer plain;
  // Without a cipher the plain block is written in place.
  uint8_t* plain_area = cipher_area;
  if (type != 0) {
    plain = NQCopyOnWriteBuffer(plain_size);
    plain_area = plain.data();
  }
  SsoWireWriter plain_writer(plain_area);
  inner_head_->EncodeRequest(&plain_writer);
  // Counts its own four bytes and the whole body, even when part of it goes to |tail|: 100000
  // bytes are announced as 100004.
  plain_writer.U32(static_cast<uint32_t>(body_.size() + 4));
  plain_writer.Bytes(body_.cdata(), body_.size() - apart);

  size_t cipher_size = plain_size;
  if (type != 0) {
    // Type 5 fills the outer head's tag here, which is why that head is encoded afterwards.
    cipher_size = Encipher(type, key, plain_area, plain_size, cipher_area, outer_head_->tag);
    if (cipher_size == 0) return false;
  }
  // Covers the length field itself and any bytes in |tail|: an outer head of 60 and a block of 200
  // give 264. UnpackSso expects the same count.
  const size_t total = 4 + outer_size + cipher_size;
  SsoWireWriter head_writer(packet.data());
  head_writer.U32(static_cast<uint32_t>(total));
  outer_head_->EncodeRequest(&head_writer);
  // Trims the reserved room to the bytes really written, leaving out those handed over in |tail|.
  packet.SetSize(total - apart);
  *out = std::move(packet);
  if (tail != nullptr) *tail = body_.Slice(kBodyLeadSize, apart);
  return true;
}

bool SsoPacket::Unpack(NQCopyOnWriteBuffer* body) {
  // The received bytes stay alive in |received| while body_ is replaced.
  const NQCopyOnWriteBuffer received = body_;
  // On failure body_ still holds the received bytes and *body is untouched, though head fields may
  // already have been overwritten.
  if (!UnpackBuffer(received)) return false;
  *body = body_;
  return true;
}

// With no owner a plain body is copied, so |data| need only live through the call.
bool SsoPacket::UnpackBytes(const uint8_t* data, size_t size) { return UnpackFrom(data, size, nullptr); }

bool SsoPacket::UnpackBuffer(const NQCopyOnWriteBuffer& packet) {
  return UnpackFrom(packet.cdata(), packet.size(), &packet);
}

bool SsoPacket::UnpackFrom(const uint8_t* data, size_t size, const NQCopyOnWriteBuffer* owner) {
  // Cleared first, so a failed attempt cannot leave the answer of an earlier packet standing.
  from_current_session_ = false;
  if (light_head_) {
    if (!light_head_->Decode(data, size)) return Fail(UnpackError::kMalformed);
    body_ = NQCopyOnWriteBuffer();
    unpack_error_ = UnpackError::kNone;
    return true;
  }
  SystemConfig* config = SystemConfig::GetInstance();
  const TicketPtr ticket = config->GetLoginUserTicket();
  if (UnpackSso(data, size, ticket, owner)) {
    // Taken from the first attempt only. A packet opened with the second ticket unpacks
    // successfully but does not count as the current session's.
    from_current_session_ = session_keyed_;
    return true;
  }
  // A packet that deciphered but whose body did not inflate is not retried:
  // another key cannot mend it.
  if (unpack_error_ == UnpackError::kInflateFailed) return false;
  // If there is no second ticket, the first attempt's error stands; otherwise the second attempt,
  // which starts again from the raw bytes, sets it.
  const TicketPtr previous = config->GetCurrentTicketRef();
  if (!previous) return false;
  return UnpackSso(data, size, previous, owner);
}

bool SsoPacket::UnpackSso(const uint8_t* data, size_t size, const TicketPtr& ticket,
                          const NQCopyOnWriteBuffer* owner) {
  session_keyed_ = false;
  SsoWireReader reader(data, size);
  uint32_t total = 0;
  // The announced total must match exactly, so both a truncated packet and one with trailing bytes
  // are refused.
  if (!reader.U32(&total) || total != size) return Fail(UnpackError::kMalformed);
  if (!outer_head_->DecodeResponse(&reader) || reader.remaining() == 0) return Fail(UnpackError::kMalformed);

  const Key16 key = ticket ? ToKey16(ticket->d2_key) : Key16{};
  const uint64_t tiny_id = ticket ? ticket->tiny_id : 0;
  const uint8_t type = outer_head_->encrypt_type;
  if (!IsSupportedEncryptType(type)) return Fail(UnpackError::kBadEncryptType);
  // Compared as decimal text before any deciphering: tiny id 1234 needs exactly "1234", and no
  // ticket needs "0". Types 0 and 2 do not use the D2 key and skip this check.
  if (IsSessionKeyType(type) && outer_head_->tiny_id_text != std::to_string(tiny_id)) {
    return Fail(UnpackError::kTinyIdMismatch);
  }

  NQCopyOnWriteBuffer plain;
  const uint8_t* plain_data = reader.current();
  size_t plain_size = reader.remaining();
  if (type != 0) {
    if (!Decipher(type, key, outer_head_->tag, reader.current(), reader.remaining(), &plain)) {
      return Fail(UnpackError::kDecryptFailed);
    }
    plain_data = plain.cdata();
    plain_size = plain.size();
    // The deciphered block is this packet's own: its body is kept in place.
    owner = &plain;
  }

  SsoWireReader inner(plain_data, plain_size);
  uint32_t body_length = 0;
  // The length counts itself, so 104 claims 100 bytes. Claiming more than is left is malformed;
  // claiming less passes, and the extra bytes stay in the body.
  if (!inner_head_->DecodeResponse(&inner) || !inner.U32(&body_length) || body_length < 4 ||
      body_length - 4 > inner.remaining()) {
    return Fail(UnpackError::kMalformed);
  }
  // The body is everything after the length field.
  if (inner_head_->response_flags & SsoInnerHead::kCompressedBody) {
    NQCopyOnWriteBuffer inflated;
    if (!Uncompress(inner.current(), inner.remaining(), &inflated)) return Fail(UnpackError::kInflateFailed);
    body_ = std::move(inflated);
  } else if (owner != nullptr && inner.remaining() > 0) {
    // The offset is valid only because the bytes being read lie inside |owner|. The slice shares
    // the storage, so the body outlives the local |plain|. An empty body takes the last branch
    // instead.
    body_ = owner->Slice(static_cast<size_t>(inner.current() - owner->cdata()), inner.remaining());
  } else {
    body_ = NQCopyOnWriteBuffer(inner.current(), inner.remaining());
  }
  // Set only once everything has decoded. A ticket without a tiny id or D2 key does not count as a
  // session, even if the packet opened.
  session_keyed_ = IsSessionKeyType(type) && ticket && ticket->tiny_id != 0 && !ticket->d2_key.empty();
  unpack_error_ = UnpackError::kNone;
  return true;
}

bool SsoPacket::Uncompress(const uint8_t* bytes, size_t size, NQCopyOnWriteBuffer* out) {
  // This bound also keeps the multiplication by kMaxInflateRatio from overflowing and lets the
  // size fit zlib's uInt.
  if (size > kMaxCompressedSize) {
    NEROVA_LOG_LIMITED(kLogError, "uncompress failed:%d|compressed size:%zu", Z_BUF_ERROR, size);
    return false;
  }
  // 1000 input bytes may grow to 200000; 20000 would allow 4000000 and are held to 3145728. Empty
  // input gets a limit of 0 and fails.
  const size_t limit = std::min(kMaxInflatedSize, size * kMaxInflateRatio);
  // Zeroed so that zlib uses its default allocators, which inflateInit reads from these fields.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    NEROVA_LOG_LIMITED(kLogError, "uncompress failed:%d", Z_MEM_ERROR);
    return false;
  }
  // Start at 20 times the input, as most bodies fit, and double up to the
  // limit; the limit holds whatever the stream claims.
  NQCopyOnWriteBuffer inflated(std::min(limit, std::max<size_t>(size * 20, 256)));
  stream.next_in = const_cast<Bytef*>(bytes);
  stream.avail_in = static_cast<uInt>(size);
  int result = Z_OK;
  size_t produced = 0;
  // Leaves by break, never by return, so that inflateEnd always releases zlib's state.
  while (true) {
    // Computed again on each pass because growing the buffer may move its storage; |produced|
    // marks where the earlier output ends.
    stream.next_out = inflated.data() + produced;
    stream.avail_out = static_cast<uInt>(inflated.size() - produced);
    result = inflate(&stream, Z_NO_FLUSH);
    produced = inflated.size() - stream.avail_out;
    // zlib reports the end only after its checksum has matched. Input left over after that point
    // is ignored.
    if (result == Z_STREAM_END) break;
    // Z_BUF_ERROR means only that no progress was possible, so the checks below decide between
    // truncated input and a full buffer. Other codes, such as a required dictionary, end the
    // attempt.
    if (result != Z_OK && result != Z_BUF_ERROR) break;
    if (stream.avail_out != 0) {
      // Input exhausted before the stream ended.
      result = Z_DATA_ERROR;
      break;
    }
    if (inflated.size() >= limit) {
      result = Z_BUF_ERROR;
      break;
    }
    NEROVA_LOG(kLogTest, "try to uncompress again");
    // For 1000 input bytes the sizes run 20000, 40000, 80000, 160000 and then 200000, the limit.
    // The output so far must survive the resize, as inflate continues after it.
    inflated.SetSize(std::min(limit, inflated.size() * 2));
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) {
    NEROVA_LOG_LIMITED(kLogError, "uncompress failed:%d", result);
    return false;
  }
  // Drops the unused end of the buffer, so the body's size is the inflated size.
  inflated.SetSize(produced);
  *out = std::move(inflated);
  return true;
}
