// The list and map wrappers of the exported C++ interface. Lists and maps
// never cross the interface as standard-library containers: each wrapper
// keeps its standard container behind one private pointer, so its layout does
// not depend on the standard library the app was built with.
//
// NQV2KEVVector<T> is the vector family, NQV2KEVMap<V> the map family (keys
// are V2KEVString, ordered byte-wise); the library builds them for the
// element types named below (NQV2KEVStringVector, NQV2KEVUInt64Vector, ...)
// and for the message-side lists of V2KEVMessage.h. Elements are stored by
// value; a list of pointers (NQPV2KEVElemVector) copies and drops the
// pointers and never deletes what they point to.
//
// Thread safety: plain values; one thread uses an object at a time.
// Indexes are not checked: operator[], Erase and PopBack expect a valid
// position, as a standard vector does.
#ifndef NEROVA_V2KEV_CONTAINERS_H_
#define NEROVA_V2KEV_CONTAINERS_H_

#include "nerova/V2KEVExport.h"

#include <cstddef>
#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVString.h"

template <typename T>
class NEROVA_API NQV2KEVVector {
 public:
  NQV2KEVVector() : impl_(nullptr) {}
  NQV2KEVVector(const NQV2KEVVector& other);
  virtual ~NQV2KEVVector();
  NQV2KEVVector& operator=(const NQV2KEVVector& other);

  // Appends a copy; appending one of the vector's own elements is safe.
  void PushBack(const T& value);
  void PopBack();
  T& operator[](size_t index);
  const T& operator[](size_t index) const;
  size_t Size() const;
  bool Empty() const;
  void Clear();
  // Removes the element at |index|; later elements move down, order kept.
  void Erase(size_t index);

 private:
  class Impl;
  Impl* impl_;
};

using NQV2KEVStringVector = NQV2KEVVector<V2KEVString>;
using NQV2KEVUInt64Vector = NQV2KEVVector<uint64_t>;

template <typename V>
class NEROVA_API NQV2KEVMap {
 public:
  NQV2KEVMap();
  NQV2KEVMap(const NQV2KEVMap& other);
  virtual ~NQV2KEVMap();
  NQV2KEVMap& operator=(const NQV2KEVMap& other);

  // Adds the entry and answers true when |key| is absent; never overwrites.
  bool Insert(const V2KEVString& key, const V& value);
  // Answers 1 when an entry was removed, else 0.
  size_t Erase(const V2KEVString& key);
  size_t Count(const V2KEVString& key) const;
  size_t Size() const;
  // A copy of the value, or a default value when |key| is absent.
  V Get(const V2KEVString& key) const;
  // The stored value; an absent key is first inserted with a default value.
  V& operator[](const V2KEVString& key);
  // Every key, in ascending order.
  NQV2KEVStringVector AllKeys() const;

 private:
  class Impl;
  Impl* impl_;
};

using NQV2KEVStringToV2KEVStringMap = NQV2KEVMap<V2KEVString>;
using NQV2KEVStringToV2KEVBufferMap = NQV2KEVMap<V2KEVBuffer>;
using NQV2KEVStringToint64_tMap = NQV2KEVMap<int64_t>;

// Built inside the library; nothing is instantiated in the app.
extern template class NQV2KEVVector<V2KEVString>;
extern template class NQV2KEVVector<uint64_t>;
extern template class NQV2KEVMap<V2KEVString>;
extern template class NQV2KEVMap<V2KEVBuffer>;
extern template class NQV2KEVMap<int64_t>;

#endif  // NEROVA_V2KEV_CONTAINERS_H_
