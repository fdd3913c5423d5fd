/*
 * Encodes and decodes the word-list messages by bare field number. Page and Error fill a
 * PbFieldWriter, including the nested messages that AddMessage hands back, and turn it into bytes
 * as their last step, once every nested field is set. ReadRequest goes the other way through
 * PbFieldReader.
 */
#include "testing/server/sensitive_word_bodies.h"

#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/pb_field_bytes.h"

namespace nerova::testing {

namespace {

constexpr uint32_t kScenes = 8;

}  // namespace

std::string SensitiveWordBodies::Page(const std::string& key, uint32_t scene_bits,
                                      const std::vector<TestSensitiveWord>& words, bool last_page,
                                      uint64_t next_cursor, uint64_t version) {
  PbFieldWriter writer;
  writer.AddString(1, key);
  std::shared_ptr<PbFieldWriter> scenes = writer.AddMessage(2);
  // Field f takes bit f - 1, so scene_bits 0x5 writes 1 in fields 1 and 3 and 0 in the other six.
  // Bits above the eighth are dropped.
  for (uint32_t field = 1; field <= kScenes; ++field) scenes->AddUint64(field, (scene_bits >> (field - 1)) & 1);
  for (const TestSensitiveWord& word : words) {
    std::shared_ptr<PbFieldWriter> item = writer.AddMessage(3);
    item->AddUint64(1, word.id);
    item->AddInt64(2, word.match_type);
    item->AddString(3, word.word);
    item->AddInt64(4, word.action);
    item->AddString(5, word.replacement);
  }
  writer.AddUint64(4, last_page ? 1 : 0);
  writer.AddUint64(5, next_cursor);
  writer.AddUint64(7, version);
  return PbFieldBytes(writer);
}

std::string SensitiveWordBodies::Error(uint32_t code, const std::string& message) {
  PbFieldWriter writer;
  std::shared_ptr<PbFieldWriter> error = writer.AddMessage(1000);
  error->AddUint32(1, code);
  error->AddString(2, message);
  return PbFieldBytes(writer);
}

// The request is reset before parsing, so a failed parse leaves the defaults behind and not the
// values of an earlier call.
bool SensitiveWordBodies::ReadRequest(std::string_view body, SensitiveWordRequest* request) {
  *request = SensitiveWordRequest();
  if (body.empty()) return true;
  PbFieldReader reader;
  if (!reader.ParseFromArray(body.data(), body.size())) return false;
  request->version = reader.GetUint64(1);
  request->device_id = reader.GetString(2);
  request->cursor = reader.GetUint64(3);
  return true;
}

}  // namespace nerova::testing
