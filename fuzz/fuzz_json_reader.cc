// Feeds arbitrary text to the JSON reader (both entry points, which must
// agree with each other and with a literal reference reading of the rules),
// writes what it read and reads that again. The reader must never crash, hang or recurse
// without bound; what it reads must be an object, an array or null.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/json_writer.h"
#include "tests/foundation/json/reference_json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  imjson::Value value = imjson::Deserialize(text);
  imjson::ValueType type = value.GetType();
  if (type != imjson::NullValue && type != imjson::ObjectValue && type != imjson::ArrayValue) std::abort();
  // The linear reader answers exactly as the literal, rescanning reading of
  // the acceptance rules (kept small: the reference is quadratic).
  if (size <= 4096 && !(imjson::reference::Deserialize(text) == value)) std::abort();
  imjson::Value from_c_string = imjson::Deserialize(text.c_str());
  if (text.find('\0') == std::string::npos && !(from_c_string == value)) std::abort();

  std::string written = imjson::Serialize(value);
  if (type != imjson::NullValue && written.empty()) std::abort();
  imjson::Deserialize(written);
  return 0;
}
