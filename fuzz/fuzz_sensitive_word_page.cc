// Sensitive-word list pages of arbitrary bytes: the page is decoded, its
// words feed the precise and fuzzy filters (so the patterns are the fuzzer's
// too), which run over a fixed text and the page's key; the words go
// through the cache file and back. The same bytes also reach the cache
// file's inner layers as a deciphered buffer and as an inflated one.
// Nothing may read outside its input, matches must lie inside the text in
// order, and a sealed list must open to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/util/common_util.h"
#include "core/services/words/sensitive_word_cache_file.h"
#include "core/services/words/sensitive_word_codec.h"
#include "core/services/words/sensitive_word_fuzzy_filter.h"
#include "core/services/words/sensitive_word_precise_filter.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

const std::string kKey = "0123456789abcdef";
const std::string kText = "Some TEXT with bad words, b1tch, spaaam 12-345 \xe4\xbd\xa0\xe5\xa5\xbd and a\nnew line";

void RunFilters(const std::vector<SensitiveWordEntry>& words, const std::string& text) {
  SensitiveWordPreciseFilter precise;
  precise.SetWords(words);
  const size_t length = CommonUtil::Utf8ToWide(text).size();
  size_t end = 0;
  for (const PreciseMatch& match : precise.FindMatches(text)) {
    if (match.start < end || match.length == 0 || match.start + match.length > length) std::abort();
    end = match.start + match.length;
  }
  precise.CheckSensitiveWord(text);
  precise.ReplaceSensitiveWord(text);
  SensitiveWordFuzzyFilter fuzzy;
  fuzzy.AddWords(words);
  fuzzy.CheckSensitiveWord(text);
  fuzzy.ReplaceSensitiveWord(text);
}

// The bytes as what the cache key deciphers to (the compressed layer) and
// as what it inflates to (the inner wrapper).
void OpenAsCacheLayers(const uint8_t* data, size_t size) {
  const std::string iv_text = KeySettings::GetInstance().Get(KeyId::kSensitiveWordCacheIv);
  std::vector<uint8_t> iv(iv_text.begin(), iv_text.end());
  NQCopyOnWriteBuffer encrypted;
  std::vector<SensitiveWordEntry> words;
  if (size > 0 && AesCbcEncrypt(data, size, &encrypted, kKey, iv.data())) {
    SensitiveWordCacheFile::Open(encrypted, kKey, &words);
  }
  std::string packed(compressBound(size), '\0');
  uLongf packed_size = packed.size();
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, data, size, 6) != Z_OK) return;
  iv.assign(iv_text.begin(), iv_text.end());
  if (AesCbcEncrypt(packed.data(), packed_size, &encrypted, kKey, iv.data())) {
    SensitiveWordCacheFile::Open(encrypted, kKey, &words);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const NQCopyOnWriteBuffer body(data, size);
  std::string key;
  bool last_page = false;
  uint64_t next_cursor = 0;
  uint64_t version = 0;
  uint64_t scene_mask = 0;
  std::vector<SensitiveWordEntry> words;
  SensitiveWordCodec().DecodeSensitiveWordResponse(body, &key, &last_page, &next_cursor, &version, &words,
                                                   &scene_mask);
  if (scene_mask > 0xff) std::abort();
  if (!words.empty()) {
    RunFilters(words, kText);
    RunFilters(words, key);
    const NQCopyOnWriteBuffer file = SensitiveWordCacheFile::Seal(words, kKey, version);
    NQCopyOnWriteBuffer encrypted;
    uint64_t stored_version = 0;
    std::vector<SensitiveWordEntry> opened;
    if (file.empty() || !SensitiveWordCodec().DecodeLocalSensitiveWordEncrypted(file, &encrypted, &stored_version)
                             .FindIntKey("error_code")
                             .has_value() ||
        stored_version != version || !SensitiveWordCacheFile::Open(encrypted, kKey, &opened) || opened != words) {
      std::abort();
    }
  }
  OpenAsCacheLayers(data, size);
  return 0;
}
