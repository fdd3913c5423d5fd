// base::DictionaryValue: a base::Value constructed as an empty DICTIONARY.
// It adds no state, so it can be moved into a plain base::Value freely.
// Same threading and ownership rules as base::Value.
#ifndef NEROVA_CORE_FOUNDATION_VALUE_DICTIONARY_VALUE_H_
#define NEROVA_CORE_FOUNDATION_VALUE_DICTIONARY_VALUE_H_

#include "core/foundation/value/value.h"

namespace base {

class DictionaryValue : public Value {
 public:
  DictionaryValue();
  // Clones every entry of |storage|.
  explicit DictionaryValue(const DictStorage& storage);

  // True when an entry with |key| exists, of any tag.
  bool HasKey(StringPiece key) const;
};

}  // namespace base

#endif  // NEROVA_CORE_FOUNDATION_VALUE_DICTIONARY_VALUE_H_
