/*
 * Keeps up to two derived sealing keys in memory and picks the one that seals: the app's when
 * present, otherwise the installation's. OpenFolder loads or creates the installation key and
 * SetAppSecret replaces the app's. An empty string marks a key as unknown throughout.
 */
#include "core/storage/config/ticket_keyring.h"

#include <string.h>

#include "core/foundation/crypto/random_bytes.h"
#include "core/foundation/log/logger.h"
#include "platform/base/file_util.h"

namespace {

void Wipe(std::string* secret) {
  // Zeroed before clear(), which resets the length but leaves the old bytes in the buffer.
  if (!secret->empty()) explicit_bzero(secret->data(), secret->size());
  secret->clear();
}

}  // namespace

TicketKeyring::~TicketKeyring() { Clear(); }

std::string TicketKeyring::KeyFilePath(const std::string& folder) { return folder + "/" + kKeyFileName; }

bool TicketKeyring::OpenFolder(const std::string& folder) {
  // Dropped first, so that a failure below leaves no installation key rather than the previous
  // folder's.
  Wipe(&installation_key_);
  const std::string path = KeyFilePath(folder);
  std::string raw;
  // One byte more than a key, so that a longer file shows as not a key.
  if (!base::ReadFileToString(path, &raw, kInstallationKeyLength + 1) || raw.size() != kInstallationKeyLength) {
    if (base::PathExists(path)) {
      // Tickets sealed with whatever the file held are lost either way; a
      // new key keeps the next ones sealed.
      NEROVA_LOG(kLogError, "ticket key file unusable, replaced|file_size:%zu", raw.size());
    }
    Wipe(&raw);
    raw.assign(kInstallationKeyLength, '\0');
    // The key is adopted only once it is on disk: tickets sealed with an unsaved one could not be
    // opened in the next run.
    if (!FillRandomBytes(reinterpret_cast<uint8_t*>(raw.data()), raw.size()) ||
        !base::WriteFileAtomically(path, raw, 0600)) {
      NEROVA_LOG(kLogError, "create ticket key file failed|file_path:%s", path.c_str());
      Wipe(&raw);
      return false;
    }
  }
  installation_key_ = LoginTicketSealer::DeriveKey(raw);
  Wipe(&raw);
  return !installation_key_.empty();
}

void TicketKeyring::SetAppSecret(std::string_view secret) {
  Wipe(&app_key_);
  app_key_ = LoginTicketSealer::DeriveKey(secret);
}

void TicketKeyring::Clear() {
  Wipe(&app_key_);
  Wipe(&installation_key_);
}

std::optional<TicketKeyring::KeySource> TicketKeyring::SealingSource() const {
  if (!app_key_.empty()) return KeySource::kAppKey;
  if (!installation_key_.empty()) return KeySource::kInstallationKey;
  return std::nullopt;
}

const std::string& TicketKeyring::KeyFor(KeySource source) const {
  return source == KeySource::kAppKey ? app_key_ : installation_key_;
}
