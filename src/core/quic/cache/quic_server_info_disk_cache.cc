/*
 * Maps a host and port to a record file under the cache directory and loads that record. A missing
 * or malformed file still gives a record, with empty state, which can be filled and persisted to
 * the same path.
 */
#include "core/quic/cache/quic_server_info_disk_cache.h"

namespace quic {

QuicServerInfoDiskCache::QuicServerInfoDiskCache(const std::string& base_directory)
    : directory_(base_directory + "/" + "quic" + "/" + "diskcache") {}

// Host "::1" with port 443 gives "https___1_443".
std::string QuicServerInfoDiskCache::FilePathFor(const std::string& host, uint16_t port) const {
  std::string name = "https_" + host + "_" + std::to_string(port);
  for (char& c : name) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    if (!safe) c = '_';
  }
  // A name made only of dots would name the directory or its parent.
  if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return directory_ + "/" + name;
}

std::unique_ptr<QuicServerInfo> QuicServerInfoDiskCache::GetServerInfo(const std::string& host, uint16_t port) {
  auto info = std::make_unique<QuicServerInfo>(FilePathFor(host, port));
  info->Load();
  return info;
}

}  // namespace quic
