// OpenA2D2Packer: wraps the framed ticket-exchange request
// ("velrun64.trans_emp_reg_online") into the transport package the login
// server reads, and checks and deciphers the server's answer package.
//
// Request package (big-endian):
//   0x02 | total length (2) | 14 fixed bytes | 15 fixed bytes | 0x01 |
//   key mode (1: 0x01 key agreement, 0x03 back-signature) | random key (16) |
//   0x0102 or 0x0000 (2) | public key length or 0 (2) | public key (n) |
//   TEA-CBC(inner package) | 0x03
// Inner package:
//   0x00 | payload length + 4 (2) | 4 x 0x00 | 00 00 18 7D | 0x0000 |
//   reserve length R (1) | reserve (R) | time in seconds (4) | payload
// In key-agreement mode the inner package is enciphered under the MD5 of an
// ECDH (secp192k1) secret agreed with the server's public key, and the
// client's compressed public point travels with it. Once the server has
// answered 0xB4 with a back-signature (TLV 0x0172), later packages are
// enciphered under the package's fresh random key and carry the
// back-signature in the reserve instead.
//
// Answer package: 0x02 | total length (2) | 17 unread bytes |
// TEA-CBC(inner answer) | 0x03, the inner answer being
//   reply (1: 0x00 success, 0xB4 send again with the back-signature) |
//   unread (1) | data length D (2) | reserve length R (1) | reserve | data.
//
// Owned by the login module for its lifetime; used on the logic thread only
// (Agree, which touches no member, runs on any thread).
// The keys and the back-signature live in memory only and are never logged.
#ifndef NEROVA_CORE_ENGINE_LOGIN_CODEC_OPEN_A2D2_PACKER_H_
#define NEROVA_CORE_ENGINE_LOGIN_CODEC_OPEN_A2D2_PACKER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

class OpenA2D2Packer {
 public:
  // Results of Unpack besides 0 and the server's reply byte.
  static constexpr int32_t kPackageError = -6;
  static constexpr int32_t kRandomKeyDecryptError = -7;
  static constexpr int32_t kSharedKeyDecryptError = -11;
  // The reply byte that asks for the back-signature (also Unpack's result).
  static constexpr int32_t kReplyBacksig = 0xB4;
  // The longest back-signature a package can carry: the reserve length
  // (back-signature + 6) is one byte.
  static constexpr size_t kMaxBacksigLength = 255 - 6;

  // Empty keys, key-agreement mode.
  OpenA2D2Packer();
  OpenA2D2Packer(const OpenA2D2Packer&) = delete;
  OpenA2D2Packer& operator=(const OpenA2D2Packer&) = delete;
  ~OpenA2D2Packer();

  // The outcome of a key agreement: the session key (16 bytes) and the
  // client's compressed public point (25 bytes).
  // Move only; the session key is wiped when the keys are dropped.
  struct AgreedKeys {
    AgreedKeys() = default;
    AgreedKeys(AgreedKeys&&) = default;
    AgreedKeys& operator=(AgreedKeys&&) = default;
    ~AgreedKeys();
    std::string shared_key;
    std::string client_public_key;
  };

  // Agrees a session key with |server_public_key_hex| (an uncompressed
  // point in hex): two point products, about a millisecond or more, so the
  // login runs it off the logic thread. Any thread. Null after logging
  // "ecdh failed code 1" when the key is not a curve point or the agreement
  // fails.
  static std::optional<AgreedKeys> Agree(const std::string& server_public_key_hex);
  // Takes the keys of an agreement (key-agreement mode).
  void SetAgreedKeys(AgreedKeys keys);
  // Agree with the server public key of the system configuration (the
  // custom server's key when the app set one, else the built-in setting),
  // then SetAgreedKeys; on failure the previous keys stay.
  void Init();
  // Empties the keys and the back-signature (back to key-agreement mode).
  void Reset();

  // The request package around |payload|. A new random key is drawn for
  // every package. Empty when the package would not fit its 16-bit length
  // fields (logged), or when no key has been agreed in key-agreement mode
  // (nothing could read it).
  im::basic::NQCopyOnWriteBuffer Pack(const im::basic::NQCopyOnWriteBuffer& payload);

  // Reads the answer to the latest Pack. Returns 0 with the payload in
  // |*plain| and |*message| = "success"; 180 (0xB4) with "rollback" after
  // keeping the back-signature for the next Pack; another reply byte as it
  // is with |*plain| and |*message| untouched; or -6, -7 or -11 with the
  // message of the failure. In key-agreement mode only an answer enciphered
  // under the agreed key is accepted (the random key travels in the clear).
  int32_t Unpack(const im::basic::NQCopyOnWriteBuffer& package, im::basic::NQCopyOnWriteBuffer* plain,
                 std::string* message);

  // True once a back-signature was received (back-signature mode).
  bool HasBacksig() const { return !backsig_.empty(); }
  // The compressed client point of the key agreement (25 bytes), empty
  // before Init; public, sent in every key-agreement package.
  const std::string& client_public_key() const { return client_public_key_; }

  // Test seams: fixed keys instead of an agreement, and the random key of
  // the latest Pack (to play the server).
  void SetKeysForTesting(const std::string& shared_key, const std::string& client_public_key);
  const std::string& random_key_for_testing() const { return random_key_; }
  const std::string& backsig_for_testing() const { return backsig_; }

 private:
  // Reads the TLV list of a 0xB4 reply; returns 0xB4 or a failure code.
  int32_t ReadBacksigTlvs(const uint8_t* data, uint16_t length, std::string* message);

  std::string shared_key_;         // 16 bytes, MD5 of the ECDH secret
  std::string client_public_key_;  // 25 bytes, compressed point
  std::string random_key_;         // 16 bytes, new at every Pack
  std::string backsig_;            // value of TLV 0x0172 of a 0xB4 reply
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_CODEC_OPEN_A2D2_PACKER_H_
