// LoginTicketSealer: seals the secrets of a login ticket (A2, D2 and the D2
// key) for storage at rest, and opens them again. AES-256-GCM with a fresh
// random 12-byte nonce per seal; the additional data binds the sealed bytes
// to the ticket's app ID, user ID and tiny ID, so secrets moved into another
// account's entry do not open. A sealed value names the kind of key that
// sealed it (the app's or the installation's), so a reader can tell "that key
// is not known yet" from "does not authenticate".
//
// Layout: version 1 (1 byte) | key source (1 byte) | nonce (12) | ciphertext
// | tag (16). The plaintext is A2, D2 and the D2 key, each as a 32-bit
// big-endian length followed by its bytes.
//
// Stateless; any thread. Keys and secrets are never logged.
#ifndef NEROVA_CORE_FOUNDATION_TICKET_LOGIN_TICKET_SEALER_H_
#define NEROVA_CORE_FOUNDATION_TICKET_LOGIN_TICKET_SEALER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/ticket/login_user_ticket.h"

class LoginTicketSealer {
 public:
  enum class KeySource : uint8_t { kAppKey = 1, kInstallationKey = 2 };
  static constexpr size_t kKeyLength = 32;
  static constexpr uint8_t kVersion = 1;
  static constexpr size_t kNonceLength = 12;
  static constexpr size_t kTagLength = 16;
  static constexpr size_t kHeaderLength = 2 + kNonceLength;

  LoginTicketSealer() = delete;

  // The 32-byte sealing key for |secret| (any length): HMAC-SHA-256 of the
  // "login_ticket_key_salt" setting of KeySettings under |secret|. Empty
  // when |secret| is empty or hashing fails.
  static std::string DeriveKey(std::string_view secret);

  // The sealed secrets of |ticket| under |key|; empty when |key| is not 32
  // bytes, no random nonce could be had or the cipher fails.
  static std::string Seal(std::string_view key, KeySource source, const LoginUserTicket& ticket);

  // The key source that |sealed| names; nothing when it is not of this
  // layout (too short, another version, an unknown source).
  static std::optional<KeySource> SourceOf(std::string_view sealed);

  // Opens |sealed| for |ticket|, whose app ID, user ID and tiny ID must be
  // the ones it was sealed with, and sets its a2, d2 and d2_key. False, with
  // |ticket| untouched, when |sealed| does not parse or does not
  // authenticate under |key| (another key, changed bytes, another account).
  static bool Open(std::string_view key, std::string_view sealed, LoginUserTicket* ticket);
};

#endif  // NEROVA_CORE_FOUNDATION_TICKET_LOGIN_TICKET_SEALER_H_
