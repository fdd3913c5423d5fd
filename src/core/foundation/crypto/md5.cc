#include "core/foundation/crypto/md5.h"

#include <mbedtls/md5.h>

#include <cstdio>
#include <memory>

namespace {

class Md5Context {
 public:
  Md5Context() { mbedtls_md5_init(&ctx_); }
  ~Md5Context() { mbedtls_md5_free(&ctx_); }
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;
  mbedtls_md5_context* get() { return &ctx_; }

 private:
  mbedtls_md5_context ctx_;
};

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::string ToLowerHex(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(size * 2, '\0');
  for (size_t i = 0; i < size; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

// Hashes |size| bytes in one context; false with *error on an engine failure.
bool HashBytes(const void* data, size_t size, std::string* digest, std::string* error) {
  Md5Context ctx;
  int rc = mbedtls_md5_starts_ret(ctx.get());
  if (rc != 0) {
    SetError(error, "md5 context starts failed error code:" + std::to_string(rc));
    return false;
  }
  if (size > 0) {
    rc = mbedtls_md5_update_ret(ctx.get(), static_cast<const unsigned char*>(data), size);
    if (rc != 0) {
      SetError(error, "md5 update failed! code:" + std::to_string(rc));
      return false;
    }
  }
  unsigned char out[16];
  rc = mbedtls_md5_finish_ret(ctx.get(), out);
  if (rc != 0) {
    SetError(error, "md5 finish failed! code:" + std::to_string(rc));
    return false;
  }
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
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    SetError(error, "file open failed");
    return false;
  }
  Md5Context ctx;
  int rc = mbedtls_md5_starts_ret(ctx.get());
  if (rc != 0) {
    SetError(error, "md5 context starts failed error code:" + std::to_string(rc));
    return false;
  }
  unsigned char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0) {
    rc = mbedtls_md5_update_ret(ctx.get(), chunk, got);
    if (rc != 0) {
      SetError(error, "md5 update failed! code:" + std::to_string(rc));
      return false;
    }
  }
  // A read error ends the loop like the end of the file; without this check
  // the digest of a partly read file would be reported as the file's.
  if (std::ferror(file.get())) {
    SetError(error, "file read failed");
    return false;
  }
  unsigned char out[16];
  rc = mbedtls_md5_finish_ret(ctx.get(), out);
  if (rc != 0) {
    SetError(error, "md5 finish failed! code:" + std::to_string(rc));
    return false;
  }
  *digest = ToLowerHex(out, sizeof(out));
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
  return HashBytes(data, static_cast<size_t>(size) - 1, digest, error);
}
