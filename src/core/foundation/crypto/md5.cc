/*
 * Computes MD5 through mbedtls, either in one pass over a buffer or chunk by chunk over a file.
 * Both ways drive the same small hasher in the order Start, Update, Finish and stop at the first
 * step that fails. The buffer functions give the 16 raw bytes, while the file function gives their
 * hex text. Results are written only after Finish succeeds, so a failed call leaves the caller's
 * digest as it was.
 */
#include "core/foundation/crypto/md5.h"

#include <mbedtls/md5.h>

#include <cstdio>
#include <memory>

#include "core/foundation/util/common_util.h"

namespace {

// A null |error| means that the caller wants no text; Md5Digest relies on this.
void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// One MD5 computation; each step reports an engine failure through *error
// with the texts that callers log.
class Md5Hasher {
 public:
  Md5Hasher() { mbedtls_md5_init(&ctx_); }
  // Runs on every return path of the functions that hold a hasher, early failures included.
  ~Md5Hasher() { mbedtls_md5_free(&ctx_); }
  Md5Hasher(const Md5Hasher&) = delete;
  Md5Hasher& operator=(const Md5Hasher&) = delete;

  bool Start(std::string* error) {
    const int rc = mbedtls_md5_starts_ret(&ctx_);
    if (rc != 0) SetError(error, "md5 context starts failed error code:" + std::to_string(rc));
    return rc == 0;
  }
  bool Update(const void* data, size_t size, std::string* error) {
    // Lets a null |data| with size 0 through without handing the null pointer to the engine; the
    // result is then the MD5 of the empty message.
    if (size == 0) return true;
    const int rc = mbedtls_md5_update_ret(&ctx_, static_cast<const unsigned char*>(data), size);
    if (rc != 0) SetError(error, "md5 update failed! code:" + std::to_string(rc));
    return rc == 0;
  }
  bool Finish(unsigned char* out, std::string* error) {
    const int rc = mbedtls_md5_finish_ret(&ctx_, out);
    if (rc != 0) SetError(error, "md5 finish failed! code:" + std::to_string(rc));
    return rc == 0;
  }

 private:
  mbedtls_md5_context ctx_;
};

// Hashes |size| bytes; false with *error on an engine failure.
bool HashBytes(const void* data, size_t size, std::string* digest, std::string* error) {
  Md5Hasher hasher;
  unsigned char out[16];
  // The || chain ends at the first failure, so *error keeps the text of the step that failed.
  if (!hasher.Start(error) || !hasher.Update(data, size, error) || !hasher.Finish(out, error)) return false;
  digest->assign(reinterpret_cast<const char*>(out), sizeof(out));
  return true;
}

}  // namespace

bool Md5Digest(const void* data, size_t size, std::string* digest) {
  if (digest == nullptr || (data == nullptr && size > 0)) return false;
  return HashBytes(data, size, digest, nullptr);
}

bool Md5File(const std::string& path, std::string* digest, std::string* error) {
  if (path.empty()) {
    SetError(error, "file path is empty");
    return false;
  }
  if (digest == nullptr) {
    SetError(error, "output md5 is null");
    return false;
  }
  // The deleter closes the file on each return below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    SetError(error, "file open failed");
    return false;
  }
  Md5Hasher hasher;
  if (!hasher.Start(error)) return false;
  unsigned char chunk[4096];
  size_t got;
  // A 10000-byte file arrives as 4096, 4096 and 1808 bytes, then 0 ends the loop. An empty file
  // skips the loop and gives the MD5 of the empty message.
  while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0) {
    if (!hasher.Update(chunk, got, error)) return false;
  }
  // A read error ends the loop like the end of the file; without this check
  // the digest of a partly read file would be reported as the file's.
  if (std::ferror(file.get())) {
    SetError(error, "file read failed");
    return false;
  }
  unsigned char out[16];
  if (!hasher.Finish(out, error)) return false;
  *digest = CommonUtil::HexEncode(out, sizeof(out));
  return true;
}

bool DigestWithoutLastByte(const void* data, int size, std::string* digest, std::string* error) {
  if (data == nullptr) {
    SetError(error, "input content is null");
    return false;
  }
  if (size <= 0) {
    SetError(error, "input content_size is 0");
    return false;
  }
  if (digest == nullptr) {
    SetError(error, "output md5 is null");
    return false;
  }
  // |size| is at least 1 here, so the subtraction cannot wrap: 5 hashes the first 4 bytes, and 1
  // hashes none.
  return HashBytes(data, static_cast<size_t>(size) - 1, digest, error);
}
