// TicketKeyring: the keys that seal the login tickets (A2, D2, D2 key) in the
// configuration file. The app's database key seals them when the app gives
// one; otherwise the installation key does: 32 random bytes in a file of
// their own, "nerova_ticket_key" (mode 0600) in the data folder, made the
// first time the folder is opened. Neither is in the configuration file, so a
// copy of that file alone does not give the tickets away. Both are held as
// the sealing keys derived from them (LoginTicketSealer::DeriveKey), never
// logged, and wiped when dropped.
//
// Owned by SystemConfig and used on its thread (the logic thread).
#ifndef NEROVA_CORE_STORAGE_CONFIG_TICKET_KEYRING_H_
#define NEROVA_CORE_STORAGE_CONFIG_TICKET_KEYRING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/ticket/login_ticket_sealer.h"

class TicketKeyring {
 public:
  using KeySource = LoginTicketSealer::KeySource;

  static constexpr char kKeyFileName[] = "nerova_ticket_key";
  static constexpr size_t kInstallationKeyLength = 32;

  TicketKeyring() = default;
  ~TicketKeyring();
  TicketKeyring(const TicketKeyring&) = delete;
  TicketKeyring& operator=(const TicketKeyring&) = delete;

  // Reads the installation key from |folder|'s key file, making the file
  // (mode 0600, written atomically) when it is missing or does not hold a
  // key. False, with no installation key, when neither works.
  bool OpenFolder(const std::string& folder);
  // The app's database key; empty for none.
  void SetAppSecret(std::string_view secret);
  // Forgets both keys.
  void Clear();

  // The key that seals new writes: the app's when it gave one, else the
  // installation key; nothing when neither is known.
  std::optional<KeySource> SealingSource() const;
  // The sealing key of |source|; empty when it is not known.
  const std::string& KeyFor(KeySource source) const;

  static std::string KeyFilePath(const std::string& folder);

 private:
  std::string app_key_;
  std::string installation_key_;
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_TICKET_KEYRING_H_
