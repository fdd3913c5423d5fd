// SensitiveWordCacheFile: the per-app cache file of the sensitive-word list
// ("<init folder>/nerova_sensitive_word_<app ID>"), so that a list the
// server has not changed is not downloaded again. Layers, inside out: the
// word list, the inner wrapper with its digest, zlib (compress2, level 6),
// AES-128-CBC with PKCS#7 padding under the key the server sends with the
// list (never stored) and the IV of KeySetting kSensitiveWordCacheIv, and
// the outer wrapper with the list version (SensitiveWordCodec).
//
// The digest is the system's key digest of the word list
// (DigestWithoutLastByte), which files already on devices carry.
//
// Stateless blocking file, cipher and compression work for
// "im_worker_thread"; failures are logged and give an empty or false
// result. The file is written 0600 through a temporary file and a rename.
#ifndef NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_CACHE_FILE_H_
#define NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_CACHE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/services/words/sensitive_word_entry.h"

class SensitiveWordCacheFile {
 public:
  // Larger files are not read.
  static constexpr int64_t kMaxFileSize = 1048576;
  // Inflating stops here; a list whose inner wrapper is larger is not
  // cached.
  static constexpr size_t kMaxInflatedSize = 16u << 20;
  static constexpr char kFileNamePrefix[] = "/nerova_sensitive_word_";

  SensitiveWordCacheFile() = delete;

  // "<folder>/nerova_sensitive_word_<app ID>"; empty without a folder (the
  // configuration not initialised), which every operation below treats as
  // no file.
  static std::string PathFor(const std::string& folder, uint32_t app_id);

  // The enciphered buffer and list version of the file at |path|. False,
  // with both left empty, when the file is missing, empty, above
  // kMaxFileSize, does not decode or carries no enciphered buffer.
  static bool Load(const std::string& path, im::basic::NQCopyOnWriteBuffer* encrypted, uint64_t* version);

  // The file's bytes for |words|; empty (logged) for an empty list or when
  // a layer fails.
  static im::basic::NQCopyOnWriteBuffer Seal(const std::vector<SensitiveWordEntry>& words, const std::string& key,
                                             uint64_t version);

  // The words of an enciphered buffer. False (logged) when it does not
  // decipher with |key|, does not inflate within kMaxInflatedSize, does not
  // decode, holds no list, or its digest does not check.
  static bool Open(const im::basic::NQCopyOnWriteBuffer& encrypted, const std::string& key,
                   std::vector<SensitiveWordEntry>* words);

  // Writes |file| to |path|, or deletes |path| when |file| is empty.
  static void Store(const std::string& path, const im::basic::NQCopyOnWriteBuffer& file);
  static void Delete(const std::string& path);
};

#endif  // NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_CACHE_FILE_H_
