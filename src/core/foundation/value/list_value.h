// base::ListValue: a base::Value constructed as an empty LIST. It adds no
// state, so it can be moved into a plain base::Value freely. Same threading
// and ownership rules as base::Value.
#ifndef NEROVA_CORE_FOUNDATION_VALUE_LIST_VALUE_H_
#define NEROVA_CORE_FOUNDATION_VALUE_LIST_VALUE_H_

#include <cstddef>
#include <span>

#include "core/foundation/value/value.h"

namespace base {

class ListValue : public Value {
 public:
  ListValue();
  // Clones every item.
  explicit ListValue(std::span<const Value> items);

  // True when item |index| exists and is a DICTIONARY; then stores a pointer
  // to it in |out| when |out| is given. Out of range or another tag gives
  // false and leaves |out| untouched.
  bool GetDictionary(size_t index, const Value** out) const;
  bool GetDictionary(size_t index, Value** out);
};

}  // namespace base

#endif  // NEROVA_CORE_FOUNDATION_VALUE_LIST_VALUE_H_
