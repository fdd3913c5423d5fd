// The vector and map wrappers keep a std::vector or std::map behind one
// pointer; the library instantiates them for every element type it exports.
// An empty container holds no block (a null pointer) until something is
// added, so that the many empty lists of a message cost nothing to build,
// copy or destroy.
#include "nerova/V2KEVContainers.h"

#include <map>
#include <vector>

#include "nerova/V2KEVConversation.h"
#include "nerova/V2KEVGroup.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVUser.h"

template <typename T>
class NQV2KEVVector<T>::Impl {
 public:
  virtual ~Impl() = default;
  std::vector<T> items;
};

namespace {

// The block of a lazily held container, made on first need.
template <typename Impl>
Impl& Own(Impl*& impl) {
  if (impl == nullptr) impl = new Impl;
  return *impl;
}

}  // namespace

template <typename T>
NQV2KEVVector<T>::NQV2KEVVector() : impl_(nullptr) {}

template <typename T>
NQV2KEVVector<T>::NQV2KEVVector(const NQV2KEVVector& other)
    : impl_(other.Empty() ? nullptr : new Impl(*other.impl_)) {}

template <typename T>
NQV2KEVVector<T>::~NQV2KEVVector() {
  delete impl_;
}

template <typename T>
NQV2KEVVector<T>& NQV2KEVVector<T>::operator=(const NQV2KEVVector& other) {
  if (this == &other) return *this;
  if (other.Empty()) {
    Clear();
  } else {
    Own(impl_).items = other.impl_->items;
  }
  return *this;
}

template <typename T>
void NQV2KEVVector<T>::PushBack(const T& value) {
  // |value| may be one of our own elements: copy it before the storage grows.
  T copy(value);
  Own(impl_).items.push_back(std::move(copy));
}

template <typename T>
void NQV2KEVVector<T>::PopBack() {
  impl_->items.pop_back();
}

template <typename T>
T& NQV2KEVVector<T>::operator[](size_t index) {
  return impl_->items[index];
}

template <typename T>
const T& NQV2KEVVector<T>::operator[](size_t index) const {
  return impl_->items[index];
}

template <typename T>
size_t NQV2KEVVector<T>::Size() const {
  return impl_ ? impl_->items.size() : 0;
}

template <typename T>
bool NQV2KEVVector<T>::Empty() const {
  return Size() == 0;
}

template <typename T>
void NQV2KEVVector<T>::Clear() {
  if (impl_) impl_->items.clear();
}

template <typename T>
void NQV2KEVVector<T>::Erase(size_t index) {
  impl_->items.erase(impl_->items.begin() + static_cast<std::ptrdiff_t>(index));
}

template <typename V>
class NQV2KEVMap<V>::Impl {
 public:
  virtual ~Impl() = default;
  std::map<V2KEVString, V> entries;
};

template <typename V>
NQV2KEVMap<V>::NQV2KEVMap() : impl_(nullptr) {}

template <typename V>
NQV2KEVMap<V>::NQV2KEVMap(const NQV2KEVMap& other) : impl_(other.Size() == 0 ? nullptr : new Impl(*other.impl_)) {}

template <typename V>
NQV2KEVMap<V>::~NQV2KEVMap() {
  delete impl_;
}

template <typename V>
NQV2KEVMap<V>& NQV2KEVMap<V>::operator=(const NQV2KEVMap& other) {
  if (this == &other) return *this;
  if (other.Size() == 0) {
    if (impl_) impl_->entries.clear();
  } else {
    Own(impl_).entries = other.impl_->entries;
  }
  return *this;
}

template <typename V>
bool NQV2KEVMap<V>::Insert(const V2KEVString& key, const V& value) {
  return Own(impl_).entries.emplace(key, value).second;
}

template <typename V>
size_t NQV2KEVMap<V>::Erase(const V2KEVString& key) {
  return impl_ ? impl_->entries.erase(key) : 0;
}

template <typename V>
size_t NQV2KEVMap<V>::Count(const V2KEVString& key) const {
  return impl_ ? impl_->entries.count(key) : 0;
}

template <typename V>
size_t NQV2KEVMap<V>::Size() const {
  return impl_ ? impl_->entries.size() : 0;
}

template <typename V>
V NQV2KEVMap<V>::Get(const V2KEVString& key) const {
  if (impl_ == nullptr) return V();
  auto it = impl_->entries.find(key);
  return it == impl_->entries.end() ? V() : it->second;
}

template <typename V>
V& NQV2KEVMap<V>::operator[](const V2KEVString& key) {
  return Own(impl_).entries[key];
}

template <typename V>
NQV2KEVStringVector NQV2KEVMap<V>::AllKeys() const {
  NQV2KEVStringVector keys;
  if (impl_ == nullptr) return keys;
  for (const auto& entry : impl_->entries) keys.PushBack(entry.first);
  return keys;
}

template class NQV2KEVVector<V2KEVString>;
template class NQV2KEVVector<uint64_t>;
template class NQV2KEVMap<V2KEVString>;
template class NQV2KEVMap<V2KEVBuffer>;
template class NQV2KEVMap<int64_t>;
template class NQV2KEVVector<V2KEVElem*>;
template class NQV2KEVVector<V2KEVElemType>;
template class NQV2KEVVector<V2KEVImage>;
template class NQV2KEVVector<V2KEVMessage>;
template class NQV2KEVVector<V2KEVGroupAtInfo>;
template class NQV2KEVVector<V2KEVConversation>;
template class NQV2KEVVector<V2KEVConversationOperationResult>;
template class NQV2KEVVector<V2KEVUserInfo>;
template class NQV2KEVVector<V2KEVUserFullInfo>;
template class NQV2KEVVector<V2KEVUserStatus>;
template class NQV2KEVVector<V2KEVMessageReceipt>;
template class NQV2KEVVector<V2KEVMessageExtension>;
template class NQV2KEVVector<V2KEVMessageReaction>;
template class NQV2KEVVector<V2KEVMessageReactionChangeInfo>;
template class NQV2KEVVector<V2KEVGroupMemberInfo>;
template class NQV2KEVVector<V2KEVGroupMemberFullInfo>;
template class NQV2KEVVector<V2KEVGroupChangeInfo>;
template class NQV2KEVVector<V2KEVGroupMemberChangeInfo>;
