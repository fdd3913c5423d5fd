/*
 * Turns one server's resumption record into a length-prefixed byte string and back, and moves that
 * string to and from a file. Persist writes what Serialize builds, and Load hands the file's bytes
 * to Parse, so the two formats must change together, field by field. Writing empties the state in
 * memory.
 */
#include "core/quic/cache/quic_server_info.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/file_util.h"

namespace quic {
namespace {

// Writes the low byte first on every host: 300 (0x12C) becomes 2C 01 00 00.
void AppendUint32(std::string* out, uint32_t value) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  out->append(bytes, 4);
}

// The length counts only the real bytes. A 5-byte string takes 4 + 5 + 3 = 12 bytes; the outer
// modulo gives a 4-byte one no padding.
void AppendString(std::string* out, const std::string& value) {
  AppendUint32(out, static_cast<uint32_t>(value.size()));
  out->append(value);
  out->append((4 - value.size() % 4) % 4, '\0');
}

// Cursor over borrowed bytes, which must outlive it. pos_ never passes size_, so size_ - pos_
// cannot wrap.
class PickleReader {
 public:
  PickleReader(const char* data, size_t size) : data_(data), size_(size) {}
  bool ReadUint32(uint32_t* value) {
    if (size_ - pos_ < 4) return false;
    *value = 0;
    // Going through uint8_t stops a byte such as 0xFF from being sign-extended over the higher
    // bits.
    for (int i = 0; i < 4; ++i) *value |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool ReadString(std::string* value) {
    uint32_t length = 0;
    if (!ReadUint32(&length)) return false;
    // Widened before the padding is added, so that with a 64-bit size_t a length near 2^32 cannot
    // wrap to a small number.
    const size_t padded = static_cast<size_t>(length) + (4 - length % 4) % 4;
    if (size_ - pos_ < padded) return false;
    value->assign(data_ + pos_, length);
    pos_ += padded;
    return true;
  }

 private:
  const char* const data_;
  const size_t size_;
  size_t pos_ = 0;
};

}  // namespace

QuicServerInfo::QuicServerInfo(std::string path) : path_(std::move(path)) {}

// The leading size leaves out its own 4 bytes. An empty state gives 4 (version) + 5 * 4 (empty
// strings) + 4 (count) = 28, in a string of 32 bytes.
std::string QuicServerInfo::Serialize() {
  std::string payload;
  AppendUint32(&payload, static_cast<uint32_t>(kFormatVersion));
  AppendString(&payload, state_.server_config);
  AppendString(&payload, state_.source_address_token);
  AppendString(&payload, state_.cert_sct);
  AppendString(&payload, state_.chlo_hash);
  AppendString(&payload, state_.server_config_sig);
  AppendUint32(&payload, static_cast<uint32_t>(state_.certs.size()));
  for (const std::string& cert : state_.certs) AppendString(&payload, cert);
  std::string out;
  AppendUint32(&out, static_cast<uint32_t>(payload.size()));
  out += payload;
  state_.Clear();
  return out;
}

bool QuicServerInfo::Parse(const std::string& data) {
  state_.Clear();
  PickleReader header(data.data(), data.size());
  uint32_t payload_size = 0;
  // Input under 4 bytes fails the read first, so the subtraction cannot wrap and data() + 4 below
  // stays in range.
  if (!header.ReadUint32(&payload_size) || payload_size != data.size() - 4) return false;
  PickleReader reader(data.data() + 4, payload_size);
  uint32_t version = 0;
  // Filled separately and moved into state_ only at the end, so a failure halfway leaves state_
  // empty.
  State state;
  uint32_t cert_count = 0;
  bool ok = reader.ReadUint32(&version) && version == kFormatVersion && reader.ReadString(&state.server_config) &&
            reader.ReadString(&state.source_address_token) && reader.ReadString(&state.cert_sct) &&
            reader.ReadString(&state.chlo_hash) && reader.ReadString(&state.server_config_sig) &&
            reader.ReadUint32(&cert_count);
  // Each certificate takes at least its 4-byte length.
  if (ok && cert_count > payload_size / 4) ok = false;
  for (uint32_t i = 0; ok && i < cert_count; ++i) {
    std::string cert;
    ok = reader.ReadString(&cert);
    if (ok) state.certs.push_back(std::move(cert));
  }
  if (!ok) return false;
  state_ = std::move(state);
  return true;
}

// An early return leaves the state cleared, as does a failed Parse, so its result is not needed.
void QuicServerInfo::Load() {
  state_.Clear();
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  if (error || size == 0 || size > kMaxFileSize) return;
  std::ifstream in(path_, std::ios::binary);
  std::string data(static_cast<size_t>(size), '\0');
  if (!in.read(data.data(), static_cast<std::streamsize>(size))) return;
  Parse(data);
}

// If the directory cannot be made, the state is still in memory; once Serialize has run it is
// gone, even when the write fails.
bool QuicServerInfo::Persist() {
  const std::filesystem::path path(path_);
  const std::filesystem::path directory = path.parent_path();
  std::error_code error;
  if (!std::filesystem::exists(directory, error)) {
    std::filesystem::create_directories(directory, error);
    if (error) return false;
    // Only a directory made here gets mode 0700; an existing one keeps its permissions.
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all, error);
  }
  // The newest ticket replaces the one before (which may have expired): a
  // whole new file renamed over the old, so a reader never sees half of
  // one, and created 0600.
  return base::WriteFileAtomically(path_, Serialize(), base::kPrivateFileMode);
}

}  // namespace quic
