/*
 * Builds dictionary-tagged values on Value's constructors and tests keys through FindKey, which
 * traps on other tags.
 */
#include "core/foundation/value/dictionary_value.h"

namespace base {

DictionaryValue::DictionaryValue() : Value(Type::DICTIONARY) {}

DictionaryValue::DictionaryValue(const DictStorage& storage) : Value(storage) {}

bool DictionaryValue::HasKey(StringPiece key) const { return FindKey(key) != nullptr; }

}  // namespace base
