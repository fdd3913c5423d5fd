// imjson::Serialize: writes an object or array as compact JSON text (no white
// space, object members in key order). Stateless; safe on any thread for
// values not changed meanwhile.
#ifndef NEROVA_CORE_FOUNDATION_JSON_JSON_WRITER_H_
#define NEROVA_CORE_FOUNDATION_JSON_JSON_WRITER_H_

#include <string>

#include "core/foundation/export/core_api.h"
#include "core/foundation/json/value.h"

namespace imjson {

// The JSON text of |value|. Only objects and arrays produce text; any other
// kind at the top level gives the empty text. Never fails.
//
// Numbers: int, int64 and uint64 in decimal; a float with six decimals
// (1.5 -> 1.500000); a double with up to 16 significant digits (0.1 -> 0.1,
// 1e20 -> 1e+20); a NaN or infinite float or double as null. Texts escape
// the double quote, the backslash, "/" and every byte below 0x20; other
// bytes (UTF-8 sequences included) are written unchanged. Keys are written
// as stored, as the reader takes them (escapes undecoded); only a key that
// would end its quotes early is escaped like a text.
NEROVA_CORE_API std::string Serialize(const Value& value);

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_JSON_WRITER_H_
