/*
 * Turns a word list into the bytes of a cache file and back, and moves those bytes to and from
 * disk. Seal builds the layers from the inside out: encode, digest, inner wrapper, compress,
 * encrypt, outer wrapper with the version. Reading is split in two because the outer wrapper opens
 * without a key: Load returns the encrypted buffer and its version, and Open undoes the remaining
 * layers once the caller has the key. Nothing is kept between calls, and a change to one layer has
 * to be made on both the sealing and the reading side.
 */
#include "core/services/words/sensitive_word_cache_file.h"

#include <zlib.h>

#include <array>
#include <memory>
#include <string_view>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/md5.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/services/words/sensitive_word_codec.h"
#include "platform/base/file_util.h"

using im::basic::NQCopyOnWriteBuffer;

namespace {

constexpr int kCompressionLevel = 6;
constexpr size_t kIvSize = 16;

// The cache IV as the cipher takes it (overwritten by each use); false when
// the setting is not 16 bytes.
bool CacheIv(std::array<uint8_t, kIvSize>* iv) {
  const std::string value = KeySettings::GetInstance().Get(KeyId::kSensitiveWordCacheIv);
  // The array holds exactly 16 bytes: a longer value would make the copy below run past its end, a
  // shorter one would leave part of the IV unset.
  if (value.size() != kIvSize) return false;
  std::copy(value.begin(), value.end(), iv->begin());
  return true;
}

// Seal and Open both take the digest here, over the encoded list bytes and not over the words, so
// that the stored and the recomputed value can be compared.
bool Digest(const NQCopyOnWriteBuffer& data, std::string* digest, std::string* error) {
  return DigestWithoutLastByte(data.cdata(), static_cast<int>(data.size()), digest, error);
}

void LogCompressError(int code) {
  switch (code) {
    case Z_BUF_ERROR:
      NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, "there was not enough room in the output buffer");
      break;
    case Z_MEM_ERROR:
      NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, "there was not enough memory");
      break;
    case Z_STREAM_ERROR:
      NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, "the level parameter is invalid");
      break;
    default:
      NEROVA_LOG(kLogError, "error_code:%d", code);
      break;
  }
}

// Inflates into buffers of 20, 100 and 200 times the input size (each at
// most kMaxInflatedSize), as long as zlib reports the buffer too small.
bool Inflate(const NQCopyOnWriteBuffer& compressed, NQCopyOnWriteBuffer* out) {
  static constexpr float kRatios[] = {0.05f, 0.01f, 0.005f};
  const auto input_size = static_cast<float>(compressed.size());
  size_t tried = 0;
  // An input of 100000 bytes tries about 2000000, then 10000000, then 16777216 bytes, the last cut
  // down from 20000000 by the cap.
  for (float ratio : kRatios) {
    size_t size = static_cast<size_t>(input_size / ratio);
    size = std::min(size, SensitiveWordCacheFile::kMaxInflatedSize);
    // With 1000000 input bytes the first try is already at the cap, so the second comes out equal
    // and the loop ends. An empty input gives size 0 and ends here at once, which counts as a
    // failure.
    if (size <= tried) break;  // capped: a larger buffer is not allowed
    tried = size;
    NQCopyOnWriteBuffer buffer(size);
    // Goes in as the buffer's capacity and comes out as the inflated length, so it is set anew for
    // each try and trims the buffer on success.
    uLongf length = static_cast<uLongf>(size);
    const int code = uncompress(buffer.data(), &length, compressed.cdata(), static_cast<uLong>(compressed.size()));
    if (code == Z_OK) {
      buffer.SetSize(length);
      *out = std::move(buffer);
      return true;
    }
    // Only a buffer that was too small is worth another try; a larger one does not cure damaged
    // data.
    if (code != Z_BUF_ERROR) break;
    NEROVA_LOG(kLogTest, "try to uncompress again");
  }
  NEROVA_LOG(kLogError, "uncompress failed");
  return false;
}

}  // namespace

std::string SensitiveWordCacheFile::PathFor(const std::string& folder, uint32_t app_id) {
  if (folder.empty()) return std::string();
  return folder + kFileNamePrefix + std::to_string(app_id);
}

bool SensitiveWordCacheFile::Load(const std::string& path, NQCopyOnWriteBuffer* encrypted, uint64_t* version) {
  *encrypted = NQCopyOnWriteBuffer();
  *version = 0;
  // The outputs are cleared by now, so each early return leaves an empty buffer and version 0,
  // which SensitiveWordFilter turns into a request for the whole list.
  if (path.empty()) return false;
  const int64_t size = CommonUtil::GetFileSize(path);
  // Checked before reading, so that an oversized file is never loaded into memory.
  if (size < 1 || size > kMaxFileSize) return false;
  NQCopyOnWriteBuffer file = CommonUtil::LoadBufferFromFile(path, kMaxFileSize);
  if (file.empty()) return false;
  NQCopyOnWriteBuffer buffer;
  uint64_t stored_version = 0;
  // Decoded into locals, so the caller's outputs change only after both tests below pass. A result
  // without an error code reads as -1 and fails.
  base::Value result = SensitiveWordCodec().DecodeLocalSensitiveWordEncrypted(file, &buffer, &stored_version);
  // A version without a list to go with it is no cache: asking the server
  // for that version would bring nothing back.
  if (result.FindIntKey("error_code").value_or(-1) != 0 || buffer.empty()) return false;
  *encrypted = std::move(buffer);
  *version = stored_version;
  return true;
}

// Each step works on the output of the one before, and a failure at any of them returns an empty
// buffer, which Store takes as the order to delete the file.
NQCopyOnWriteBuffer SensitiveWordCacheFile::Seal(const std::vector<SensitiveWordEntry>& words, const std::string& key,
                                                 uint64_t version) {
  if (words.empty()) {
    NEROVA_LOG(kLogWarn, "sensitive_word_list from server is empty");
    return {};
  }
  SensitiveWordCodec codec;
  std::unique_ptr<NQCopyOnWriteBuffer> list = codec.EncodeLocalSensitiveWordList(words);
  if (list == nullptr) {
    NEROVA_LOG(kLogError, "sensitive_word_buffer is null");
    return {};
  }
  std::string digest;
  std::string error;
  if (!Digest(*list, &digest, &error)) {
    NEROVA_LOG(kLogError, "calculate md5 failed|error_message:%s", error.c_str());
    return {};
  }
  std::unique_ptr<NQCopyOnWriteBuffer> inner = codec.EncodeLocalSensitiveWord(*list, digest);
  if (inner == nullptr) {
    NEROVA_LOG(kLogError, "encode_buffer is null");
    return {};
  }
  // A file that could not be inflated again is not worth writing.
  if (inner->size() > kMaxInflatedSize) {
    NEROVA_LOG(kLogError, "sensitive word list too large to cache|size:%zu", inner->size());
    return {};
  }

  // compressBound gives the worst-case size for this input, so the output buffer has room even for
  // data that does not shrink. The variable then receives the real length, to which the buffer is
  // cut after the check.
  uLongf compressed_size = compressBound(static_cast<uLong>(inner->size()));
  NQCopyOnWriteBuffer compressed(static_cast<size_t>(compressed_size));
  const int code = compress2(compressed.data(), &compressed_size, inner->cdata(), static_cast<uLong>(inner->size()),
                             kCompressionLevel);
  if (code != Z_OK) {
    LogCompressError(code);
    return {};
  }
  compressed.SetSize(compressed_size);

  std::array<uint8_t, kIvSize> iv{};
  NQCopyOnWriteBuffer encrypted;
  if (!CacheIv(&iv) || !AesCbcEncrypt(compressed.cdata(), compressed.size(), &encrypted, key, iv.data())) {
    NEROVA_LOG(kLogError, "encrypt failed");
    return {};
  }
  std::unique_ptr<NQCopyOnWriteBuffer> file = codec.EncodeLocalSensitiveWordEncrypted(encrypted, version);
  return file != nullptr ? std::move(*file) : NQCopyOnWriteBuffer();
}

// Undoes Seal's layers in reverse order, except the outer wrapper, which Load has removed. Only
// the last step writes *words, so on false the caller's list is as it was.
bool SensitiveWordCacheFile::Open(const NQCopyOnWriteBuffer& encrypted, const std::string& key,
                                  std::vector<SensitiveWordEntry>* words) {
  std::array<uint8_t, kIvSize> iv{};
  NQCopyOnWriteBuffer compressed;
  if (!CacheIv(&iv) || !AesCbcDecrypt(encrypted.cdata(), encrypted.size(), &compressed, key, iv.data())) {
    NEROVA_LOG(kLogError, "decrypt failed");
    return false;
  }
  NQCopyOnWriteBuffer inner;
  if (!Inflate(compressed, &inner)) return false;

  SensitiveWordCodec codec;
  NQCopyOnWriteBuffer list;
  std::string stored_digest;
  // An absent list field decodes as an empty buffer and not as an error, hence the second test.
  if (!codec.DecodeLocalSensitiveWord(inner, &list, &stored_digest) || list.empty()) {
    NEROVA_LOG(kLogError, "decode sensitive word md5 failed");
    return false;
  }
  std::string digest;
  std::string error;
  if (!Digest(list, &digest, &error)) {
    NEROVA_LOG(kLogError, "calculate md5 failed|error_message:%s", error.c_str());
    return false;
  }
  if (digest != stored_digest) {
    NEROVA_LOG(kLogError, "local sensitive words has been modified");
    return false;
  }
  return codec.DecodeLocalSensitiveWordList(list, words);
}

void SensitiveWordCacheFile::Store(const std::string& path, const NQCopyOnWriteBuffer& file) {
  if (path.empty()) return;
  // Removing the old file matters: left in place, it would make the next start ask for its older
  // version again.
  if (file.empty()) {
    Delete(path);
    return;
  }
  const std::string_view data(reinterpret_cast<const char*>(file.cdata()), file.size());
  if (!base::WriteFileAtomically(path, data, 0600)) {
    NEROVA_LOG(kLogError, "write file failed, file name: %s", path.c_str());
  }
}

void SensitiveWordCacheFile::Delete(const std::string& path) {
  // A missing file is a normal case and is not logged.
  if (path.empty() || !base::PathExists(path)) return;
  if (!CommonUtil::DeleteFile(path)) NEROVA_LOG(kLogError, "delete file failed, file name: %s", path.c_str());
}
