/*
 * Builds list-tagged values and hands out borrowed pointers to their dictionary items.
 */
#include "core/foundation/value/list_value.h"

namespace base {

ListValue::ListValue() : Value(Type::LIST) {}

ListValue::ListValue(std::span<const Value> items) : Value(items) {}

bool ListValue::GetDictionary(size_t index, const Value** out) const {
  // GetList traps if a move assignment through a Value reference has changed the tag from LIST.
  const ListStorage& list = GetList();
  if (index >= list.size() || !list[index].is_dict()) return false;
  if (out) *out = &list[index];
  return true;
}

bool ListValue::GetDictionary(size_t index, Value** out) {
  ListStorage& list = GetList();
  if (index >= list.size() || !list[index].is_dict()) return false;
  if (out) *out = &list[index];
  return true;
}

}  // namespace base
