/*
 * Wraps a vector of Value so that indexing and insertion tolerate an index past the end. The const
 * form falls back to a null shared by the whole process, the mutable form to a per-thread value
 * whose writes never reach the array. The rest forwards to the vector, whose iterator invalidation
 * rules therefore apply.
 */
#include "core/foundation/json/array.h"

#include <algorithm>
#include <utility>

#include "core/foundation/json/value.h"

namespace imjson {
namespace {

const Value& SharedNull() {
  // Allocated once and never freed, so references handed out stay valid even during static
  // destruction.
  static const Value* const kNull = new Value();
  return *kNull;
}

// Out-of-range writes land here instead of outside the vector; reset on
// every use so a caller never sees what another wrote.
Value& Scratch() {
  thread_local Value scratch;
  scratch.Clear();
  return scratch;
}

}  // namespace

// Defaulted here, not in the header, because Value is only declared there and copying or
// destroying the vector needs the complete type.
Array::Array() = default;
Array::Array(const Array& other) = default;
Array::Array(Array&& other) noexcept = default;
Array& Array::operator=(const Array& other) = default;
Array& Array::operator=(Array&& other) noexcept = default;
Array::~Array() = default;

void Array::push_back(const Value& value) { elements_.push_back(value); }
void Array::push_back(Value&& value) { elements_.push_back(std::move(value)); }

void Array::insert(std::size_t index, const Value& value) {
  // Clamping keeps the iterator in range: with 3 elements, index 9 becomes 3, which is end().
  elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(std::min(index, elements_.size())),
                   value);
}

Value& Array::operator[](std::size_t index) {
  return index < elements_.size() ? elements_[index] : Scratch();
}

const Value& Array::operator[](std::size_t index) const {
  return index < elements_.size() ? elements_[index] : SharedNull();
}

void Array::reserve(std::size_t count) { elements_.reserve(count); }
std::size_t Array::size() const { return elements_.size(); }
bool Array::empty() const { return elements_.empty(); }
Array::iterator Array::begin() { return elements_.begin(); }
Array::iterator Array::end() { return elements_.end(); }
Array::const_iterator Array::begin() const { return elements_.begin(); }
Array::const_iterator Array::end() const { return elements_.end(); }
void Array::Clear() { elements_.clear(); }

Array::iterator Array::find(const Value& value) {
  return std::find(elements_.begin(), elements_.end(), value);
}

Array::const_iterator Array::find(const Value& value) const {
  return std::find(elements_.begin(), elements_.end(), value);
}

bool Array::HasValue(const Value& value) const { return find(value) != elements_.end(); }

}  // namespace imjson
