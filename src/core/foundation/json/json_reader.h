// imjson::Deserialize: the lenient reader of the system's JSON library.
// Server-delivered configuration texts are read with it, so its acceptance
// rules are fixed: a document is one object or one array; inside them the
// reader slices text rather than tokenizing strictly (keys are taken as
// written, without decoding escapes; bare tokens skip white space, so "1 2"
// reads as 12; true, false and null ignore case; a malformed nested object or
// array reads as null instead of failing the document; null array elements
// and empty slots are dropped; a repeated key keeps its last value).
//
// It reads in time linear in the text and nests at most kMaxJsonDepth
// containers deep; a deeper document reads as null. Stateless; safe on any
// thread.
#ifndef NEROVA_CORE_FOUNDATION_JSON_JSON_READER_H_
#define NEROVA_CORE_FOUNDATION_JSON_JSON_READER_H_

#include <cstddef>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/foundation/json/value.h"

namespace imjson {

// The deepest nesting of objects and arrays the reader accepts; the
// document itself counts as level 1.
inline constexpr int kMaxJsonDepth = 256;

// Texts of this many bytes or more are refused by the C-string form.
inline constexpr std::size_t kMaxJsonTextSize = 2 * 1024 * 1024;

// The value of a JSON document, or a null value when the text is not a
// readable object or array. There is no error text: callers test the kind.
NEROVA_CORE_API Value Deserialize(const std::string& text);

// As above for a NUL-terminated text; a null pointer, an empty text or a
// text of kMaxJsonTextSize bytes or more gives null without reading.
NEROVA_CORE_API Value Deserialize(const char* text);

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_JSON_READER_H_
