// SensitiveWordCodec: the bytes of the sensitive-word list: the request and
// answer of "im_msg_audit_mgr.get_local_wordsv2", and the three inner layers
// of the cache file (the word list, the wrapper that pairs it with its
// digest, the outer wrapper that carries the enciphered buffer and the list
// version). Only translates; the cipher, the compression and the file are
// SensitiveWordCacheFile's.
//
// Request: 1 uint64 cached list version (0 without one), 2 string device
// ID, 3 uint64 page cursor (0 first).
// Answer: 1000 error {1 uint32 code, 2 string message}; 1 string cache key;
// 2 scenes {1..8 uint64, 0 or 1}; 3 repeated word {1 uint64 word ID,
// 2 match type, 3 string word, 4 action, 5 string replacement}; 4 uint64
// 1 on the last page; 5 uint64 next cursor; 7 uint64 list version.
// Cache layers: word list {1 repeated word as above}; inner wrapper
// {1 bytes word list, 2 bytes digest}; outer wrapper {1 bytes enciphered
// inner wrapper, 2 uint64 list version}.
//
// Stateless: a caller makes one around each use. Any thread.
#ifndef NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_CODEC_H_
#define NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/services/words/sensitive_word_entry.h"

class SensitiveWordCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr char kDecodeFailedMessage[] = "decode response failed";

  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSensitiveWordRequest(uint64_t version,
                                                                             const std::string& device_id,
                                                                             uint64_t cursor) const;

  // Reads one answer page. Returns a dictionary with "error_code" and
  // "error_message": 0 and "OK", 6001 and "decode response failed" for a
  // body that does not parse, or the server's code and message from field
  // 1000. Only on 0 are the outputs written: the page's words are appended
  // to *words and its scenes ORed into *scene_mask (bit n - 1 for field n).
  // A word without a match type or action gets 1.
  base::Value DecodeSensitiveWordResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* key,
                                          bool* last_page, uint64_t* next_cursor, uint64_t* version,
                                          std::vector<SensitiveWordEntry>* words, uint64_t* scene_mask) const;

  // The word list layer; null for an empty list.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeLocalSensitiveWordList(
      const std::vector<SensitiveWordEntry>& words) const;
  // Replaces *words; false (logged) when the bytes do not parse.
  bool DecodeLocalSensitiveWordList(const im::basic::NQCopyOnWriteBuffer& buffer,
                                    std::vector<SensitiveWordEntry>* words) const;

  // The inner wrapper: the word list and its digest.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeLocalSensitiveWord(
      const im::basic::NQCopyOnWriteBuffer& word_list, const std::string& digest) const;
  // False when the bytes do not parse; absent fields come out empty.
  bool DecodeLocalSensitiveWord(const im::basic::NQCopyOnWriteBuffer& buffer, im::basic::NQCopyOnWriteBuffer* word_list,
                                std::string* digest) const;

  // The outer wrapper, the cache file itself.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeLocalSensitiveWordEncrypted(
      const im::basic::NQCopyOnWriteBuffer& encrypted, uint64_t version) const;
  // A dictionary as above: 0 "OK", or 6001 "decode response failed"
  // (logged) when the bytes do not parse.
  base::Value DecodeLocalSensitiveWordEncrypted(const im::basic::NQCopyOnWriteBuffer& buffer,
                                                im::basic::NQCopyOnWriteBuffer* encrypted, uint64_t* version) const;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_CODEC_H_
