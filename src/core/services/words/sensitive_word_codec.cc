/*
 * Translates between word-list structures and protobuf fields, for the server exchange and for the
 * layers of the cache file. Encoders fill a PbFieldWriter and hand it to IPbCodec; decoders get a
 * PbFieldReader back, or null when the bytes do not parse. The server answer and the cached list
 * share one word layout, so both are read by the same helpers. Those helpers append, which lets a
 * caller collect several answer pages in one vector.
 */
#include "core/services/words/sensitive_word_codec.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

using im::basic::NQCopyOnWriteBuffer;

namespace {

// Scene fields are numbered 1 to 8 without a gap, which the loop over them relies on.
constexpr uint32_t kSceneCount = 8;

base::Value Result(int32_t code, const std::string& message) {
  base::Value dict(base::Value::Type::DICTIONARY);
  dict.SetIntKey("error_code", code);
  dict.SetStringKey("error_message", message);
  return dict;
}

// The length is passed explicitly because encrypted data and digests may contain zero bytes, at
// which a plain C string would end.
NQCopyOnWriteBuffer ToBuffer(const std::string& bytes) { return NQCopyOnWriteBuffer(bytes.data(), bytes.size()); }

// The field numbers have to stay equal to those in ReadWord, and cache files already written
// depend on them too.
void WriteWord(const SensitiveWordEntry& word, PbFieldWriter* writer) {
  writer->AddUint64(1, word.word_id);
  writer->AddInt32(2, word.match_type);
  writer->AddString(3, word.word);
  writer->AddInt32(4, word.action);
  writer->AddString(5, word.replacement);
}

// An absent match type or action keeps the struct's default, kPrecise or kBlock. Values outside
// the known ones pass through unchanged and are sorted out in SensitiveWordFilter::BuildFilters.
SensitiveWordEntry ReadWord(const PbFieldReader& reader) {
  SensitiveWordEntry word;
  word.word_id = reader.GetUint64(1);
  if (reader.HasField(2)) word.match_type = reader.GetInt32(2);
  word.word = reader.GetString(3);
  if (reader.HasField(4)) word.action = reader.GetInt32(4);
  word.replacement = reader.GetString(5);
  return word;
}

void ReadWords(PbFieldReader* reader, uint32_t field, std::vector<SensitiveWordEntry>* words) {
  const int count = reader->GetRepeatedMessageSize(field);
  // Counts in the words already present, since earlier pages may have filled part of the vector.
  words->reserve(words->size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> word = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (word != nullptr) words->push_back(ReadWord(*word));
  }
}

}  // namespace

std::unique_ptr<NQCopyOnWriteBuffer> SensitiveWordCodec::EncodeSensitiveWordRequest(uint64_t version,
                                                                                    const std::string& device_id,
                                                                                    uint64_t cursor) const {
  PbFieldWriter writer;
  writer.AddUint64(1, version);
  writer.AddString(2, device_id);
  writer.AddUint64(3, cursor);
  return IPbCodec::Encode(&writer);
}

base::Value SensitiveWordCodec::DecodeSensitiveWordResponse(const NQCopyOnWriteBuffer& body, std::string* key,
                                                            bool* last_page, uint64_t* next_cursor,
                                                            uint64_t* version,
                                                            std::vector<SensitiveWordEntry>* words,
                                                            uint64_t* scene_mask) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return Result(kDecodeFailedCode, kDecodeFailedMessage);
  // Looked at before any output is written, so an error page adds nothing to the words and scenes
  // collected so far. An error message with code 0 counts as success.
  if (std::shared_ptr<PbFieldReader> error = reader->GetMessage(1000)) {
    const auto code = static_cast<int32_t>(error->GetUint32(1));
    if (code != 0) return Result(code, error->GetString(2));
  }
  *key = reader->GetString(1);
  if (std::shared_ptr<PbFieldReader> scenes = reader->GetMessage(2)) {
    for (uint32_t field = 1; field <= kSceneCount; ++field) {
      // Fields 1 and 3 set give bits 0 and 2, a mask of 5; a later page with field 4 set adds 8
      // and makes it 13. Bits are only added here, so the caller has to clear the mask for a fresh
      // start.
      if (scenes->GetUint64(field) != 0) *scene_mask |= uint64_t{1} << (field - 1);
    }
  }
  ReadWords(reader.get(), 3, words);
  *last_page = reader->GetBool(4);
  *next_cursor = reader->GetUint64(5);
  *version = reader->GetUint64(7);
  return Result(0, "OK");
}

std::unique_ptr<NQCopyOnWriteBuffer> SensitiveWordCodec::EncodeLocalSensitiveWordList(
    const std::vector<SensitiveWordEntry>& words) const {
  PbFieldWriter writer;
  // The pointer AddMessage returns is a temporary that lives to the end of the statement, so the
  // raw pointer stays valid while WriteWord runs.
  for (const SensitiveWordEntry& word : words) WriteWord(word, writer.AddMessage(1).get());
  return IPbCodec::Encode(&writer);
}

bool SensitiveWordCodec::DecodeLocalSensitiveWordList(const NQCopyOnWriteBuffer& buffer,
                                                      std::vector<SensitiveWordEntry>* words) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(buffer);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "%s", kDecodeFailedMessage);
    return false;
  }
  // Cleared only after the bytes have parsed, so a failure keeps the caller's list; needed at all
  // because ReadWords appends.
  words->clear();
  ReadWords(reader.get(), 1, words);
  return true;
}

std::unique_ptr<NQCopyOnWriteBuffer> SensitiveWordCodec::EncodeLocalSensitiveWord(const NQCopyOnWriteBuffer& word_list,
                                                                                  const std::string& digest) const {
  PbFieldWriter writer;
  writer.AddBytes(1, word_list.cdata(), static_cast<uint32_t>(word_list.size()));
  writer.AddBytes(2, digest.data(), static_cast<uint32_t>(digest.size()));
  return IPbCodec::Encode(&writer);
}

bool SensitiveWordCodec::DecodeLocalSensitiveWord(const NQCopyOnWriteBuffer& buffer, NQCopyOnWriteBuffer* word_list,
                                                  std::string* digest) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(buffer);
  // Not logged here; SensitiveWordCacheFile::Open logs the failure.
  if (reader == nullptr) return false;
  *word_list = ToBuffer(reader->GetString(1));
  *digest = reader->GetString(2);
  return true;
}

// The version lies outside the encrypted part because it is needed for the request, before the
// server has sent the key.
std::unique_ptr<NQCopyOnWriteBuffer> SensitiveWordCodec::EncodeLocalSensitiveWordEncrypted(
    const NQCopyOnWriteBuffer& encrypted, uint64_t version) const {
  PbFieldWriter writer;
  writer.AddBytes(1, encrypted.cdata(), static_cast<uint32_t>(encrypted.size()));
  writer.AddUint64(2, version);
  return IPbCodec::Encode(&writer);
}

// A missing encrypted field still gives code 0 with an empty buffer, so Load tests for that
// separately.
base::Value SensitiveWordCodec::DecodeLocalSensitiveWordEncrypted(const NQCopyOnWriteBuffer& buffer,
                                                                  NQCopyOnWriteBuffer* encrypted,
                                                                  uint64_t* version) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(buffer);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "%s", kDecodeFailedMessage);
    return Result(kDecodeFailedCode, kDecodeFailedMessage);
  }
  *encrypted = ToBuffer(reader->GetString(1));
  *version = reader->GetUint64(2);
  return Result(0, "OK");
}
