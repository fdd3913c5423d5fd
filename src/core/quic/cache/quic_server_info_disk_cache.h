// QuicServerInfoDiskCache: hands out the server information record of a
// QUIC server id, loaded from its file in <directory>/quic/diskcache. Each
// lookup gives a fresh record that the caller owns, so no record outlives
// the session that holds it. The file name is the server id's host and port
// with every character outside [A-Za-z0-9._-] replaced, so a host can never
// leave the directory.
//
// Exists only when the disk cache is switched on; owned by the stream
// factory on "quic_network".
#ifndef NEROVA_CORE_QUIC_CACHE_QUIC_SERVER_INFO_DISK_CACHE_H_
#define NEROVA_CORE_QUIC_CACHE_QUIC_SERVER_INFO_DISK_CACHE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/quic/cache/quic_server_info.h"

namespace quic {

class QuicServerInfoDiskCache {
 public:
  // |base_directory|: the configured directory; the cache lives below it.
  explicit QuicServerInfoDiskCache(const std::string& base_directory);
  virtual ~QuicServerInfoDiskCache() = default;

  virtual std::unique_ptr<QuicServerInfo> GetServerInfo(const std::string& host, uint16_t port);

  const std::string& directory() const { return directory_; }
  std::string FilePathFor(const std::string& host, uint16_t port) const;

 private:
  const std::string directory_;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_CACHE_QUIC_SERVER_INFO_DISK_CACHE_H_
