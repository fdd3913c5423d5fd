// SsoPacket: one SSO packet in memory, and its conversion to bytes (Pack)
// and back (Unpack). A light packet has a light head alone (the connection
// ping "OS.Hello"); a full packet has an outer head and an inner head
// followed by a protocol-buffer body, the inner head and the body
// enciphered by an encrypt type that the command chooses:
//
//   0 none, 1 TEA (D2 key), 2 TEA (fixed key from KeySettings), 4 SM4-ECB
//   (D2 key), 5 SM4-GCM (D2 key, IV and additional data from KeySettings),
//   6 AES-128-CBC (D2 key, IV from KeySettings); 3 and above 6 are refused.
//
// Keys shorter than 16 bytes (the empty key before any login) are padded
// with zero bytes; longer ones are cut to 16.
//
// Every constructed packet takes the next value of one process-wide
// sequence counter, seeded once from RandomGenerator. Packing reads the
// login user ticket and the device facts from SystemConfig; unpacking tries
// the login user ticket and then the ticket held for unpacking.
//
// Built and read on the logic thread; not shared between threads (the
// sequence counter itself is atomic, so packets may be built elsewhere too).
// Owned by whoever builds it, normally handed to the packet processor.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_PACKET_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_PACKET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/ticket/login_user_ticket.h"
#include "core/network/sso/sso_inner_head.h"
#include "core/network/sso/sso_light_head.h"
#include "core/network/sso/sso_outer_head.h"
#include "platform/base/scoped_refptr.h"

class SsoPacket {
 public:
  using TicketPtr = base::scoped_refptr<LoginUserTicket>;

  // A compressed body never inflates beyond this (the receive cap of the
  // long connection), nor beyond 200 times its compressed size.
  static constexpr size_t kMaxInflatedSize = 3 * 1024 * 1024;
  static constexpr size_t kMaxInflateRatio = 200;
  // Compressed bodies above this size are refused.
  static constexpr size_t kMaxCompressedSize = 1024 * 1024;

  // Why the last Unpack failed; kNone after a success.
  enum class UnpackError {
    kNone,
    kMalformed,        // wrong total length, a field that does not fit
    kBadEncryptType,   // 3 or above 6
    kTinyIdMismatch,
    kDecryptFailed,    // bad length or padding, tag mismatch
    kInflateFailed,    // a compressed body that does not inflate within the cap
  };

  explicit SsoPacket(bool use_light_head = false);
  SsoPacket(const SsoPacket&) = delete;
  SsoPacket& operator=(const SsoPacket&) = delete;
  virtual ~SsoPacket();

  // Light packet: the command. Full packet: the command, and the encrypt
  // type it calls for ("heartbeat.alive" 0; the ticket exchange commands and
  // the data report 2; any other the login ticket's type, 1 without ticket;
  // letter case ignored).
  void SetCommand(const std::string& command);
  const std::string& GetCommand() const;

  void SetBody(im::basic::NQCopyOnWriteBuffer body) { body_ = std::move(body); }
  // Shares the bytes.
  im::basic::NQCopyOnWriteBuffer GetBody() const { return body_; }

  void SetSequence(uint32_t sequence);
  uint32_t GetSequence() const;
  // Inner head result code and message; 0 and empty for a light packet.
  int32_t GetErrorCode() const;
  std::string GetErrorMessage() const;
  bool IsLightPacket() const { return light_head_ != nullptr; }
  // Empty and no effect on a light packet.
  std::string GetSessionCookie() const;
  void SetSessionCookie(const std::string& cookie);
  // ORs |bits| into the outer head flags of a full packet.
  void AddHeadFlags(uint32_t bits);
  // The client IPv4 address of a light reply as "a.b.c.d"; empty for a full
  // packet.
  std::string GetClientIP() const;
  // The outer head encrypt type; 0 for a light packet.
  uint8_t GetEncryptType() const;

  // Light packet: the light packet bytes (false only for a text too long for
  // its one-byte length). Full packet: PackSso.
  bool Pack(im::basic::NQCopyOnWriteBuffer* out);
  // Fills the ticket and device fields, enciphers and writes the whole
  // packet. False (nothing written) for an unsupported encrypt type or a
  // packet too large for its length fields. A storage that *out holds alone
  // and that fits the packet (at most twice its size) is written over
  // rather than a new one allocated.
  bool PackSso(im::basic::NQCopyOnWriteBuffer* out);
  // As Pack, except for a plain (encrypt type 0) full packet whose body is
  // kBodyApartSize bytes or more: its heads and the first kBodyLeadSize
  // bytes of the body go into *out, and the rest of the body into *tail,
  // shared and not copied; the packet is *out followed by *tail. (The lead
  // keeps the first write of the packet a full one.) Any other packet is
  // packed whole into *out and *tail is emptied.
  bool Pack(im::basic::NQCopyOnWriteBuffer* out, im::basic::NQCopyOnWriteBuffer* tail);
  // Whether Pack(out, tail) leaves the body apart.
  bool PacksBodyApart() const;
  static constexpr size_t kBodyApartSize = 64 * 1024;
  static constexpr size_t kBodyLeadSize = 32 * 1024;

  // Decodes the received packet held in the body (all of its bytes, length
  // field included); on success the body and *body become the decoded body.
  bool Unpack(im::basic::NQCopyOnWriteBuffer* body);
  // The same over bytes held elsewhere (the receive buffer), without copying
  // them into the body first; the body is copied out of them.
  bool UnpackBytes(const uint8_t* data, size_t size);
  // The same over a received packet in a buffer of its own: a body that is
  // neither enciphered nor compressed stays in |packet| (a slice of it)
  // instead of being copied out.
  bool UnpackBuffer(const im::basic::NQCopyOnWriteBuffer& packet);
  // One decoding attempt of a full packet with |ticket| (may be null). When
  // |owner| holds |data|, a plain body is a slice of it rather than a copy.
  bool UnpackSso(const uint8_t* data, size_t size, const TicketPtr& ticket,
                 const im::basic::NQCopyOnWriteBuffer* owner = nullptr);
  UnpackError last_unpack_error() const { return unpack_error_; }

  // True after a successful Unpack of a full packet that was deciphered
  // with the current login ticket's D2 key (encrypt types 1, 4, 5, 6) and
  // names that ticket's (non-zero) tiny id: only such a packet can come
  // from the server's session of this account.
  bool IsFromCurrentSession() const { return from_current_session_; }

  // Inflates a zlib body into *out. False (after an error log) when the
  // input is above 1 MiB, is not a complete zlib stream, or would inflate
  // beyond min(200 x its size, 3 MiB).
  static bool Uncompress(const uint8_t* bytes, size_t size, im::basic::NQCopyOnWriteBuffer* out);

  // The heads (null when the packet has none), for tests and tools.
  const SsoLightHead* light_head() const { return light_head_.get(); }
  const SsoOuterHead* outer_head() const { return outer_head_.get(); }
  const SsoInnerHead* inner_head() const { return inner_head_.get(); }
  SsoOuterHead* mutable_outer_head() { return outer_head_.get(); }
  SsoInnerHead* mutable_inner_head() { return inner_head_.get(); }

 private:
  // The full packet; with |tail|, a plain body but its lead is left out of
  // *out and handed in *tail.
  bool PackFull(im::basic::NQCopyOnWriteBuffer* out, im::basic::NQCopyOnWriteBuffer* tail);
  bool UnpackFrom(const uint8_t* data, size_t size, const im::basic::NQCopyOnWriteBuffer* owner);
  bool Fail(UnpackError error) {
    unpack_error_ = error;
    return false;
  }

  std::unique_ptr<SsoLightHead> light_head_;
  std::unique_ptr<SsoOuterHead> outer_head_;
  std::unique_ptr<SsoInnerHead> inner_head_;
  im::basic::NQCopyOnWriteBuffer body_;
  UnpackError unpack_error_ = UnpackError::kNone;
  // Set by UnpackSso: deciphered under a session key naming the ticket.
  bool session_keyed_ = false;
  bool from_current_session_ = false;
};

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_PACKET_H_
