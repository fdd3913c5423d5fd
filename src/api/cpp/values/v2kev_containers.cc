// The vector and map wrappers keep a std::vector or std::map behind one
// pointer; the library instantiates them for every element type it exports.
// An empty container holds no block (a null pointer) until something is
// added, so that the many empty lists of a message cost nothing to build,
// copy or destroy.
#include "nerova/V2KEVContainers.h"

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "nerova/V2KEVConversation.h"
#include "nerova/V2KEVGroup.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVMessageQuery.h"
#include "nerova/V2KEVUser.h"

namespace {

// The allocator of a vector whose first block may live in a buffer beside
// it (FirstBlock): a list of a few pointers or numbers (a message's element
// list) then costs one allocation, not two. Other blocks come from the heap.
struct FirstBlock {
  void* bytes = nullptr;
  size_t size = 0;
  bool used = false;
};

template <typename T>
class FirstBlockAllocator {
 public:
  using value_type = T;

  explicit FirstBlockAllocator(FirstBlock* block) : block_(block) {}
  template <typename U>
  FirstBlockAllocator(const FirstBlockAllocator<U>& other) : block_(other.block_) {}

  T* allocate(size_t count) {
    if (!block_->used && count * sizeof(T) <= block_->size) {
      block_->used = true;
      return static_cast<T*>(block_->bytes);
    }
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* items, size_t count) {
    if (items == block_->bytes) {
      block_->used = false;
    } else {
      std::allocator<T>().deallocate(items, count);
    }
  }
  bool operator==(const FirstBlockAllocator& other) const { return block_ == other.block_; }
  bool operator!=(const FirstBlockAllocator& other) const { return block_ != other.block_; }

 private:
  template <typename U>
  friend class FirstBlockAllocator;
  FirstBlock* block_;
};

// Items small enough to keep a first block of four beside the vector.
template <typename T>
constexpr size_t kFirstBlockItems = sizeof(T) <= sizeof(void*) ? 4 : 0;

}  // namespace

template <typename T>
class NQV2KEVVector<T>::Impl {
 public:
  static constexpr size_t kBlock = kFirstBlockItems<T>;
  using Allocator = std::conditional_t<(kBlock > 0), FirstBlockAllocator<T>, std::allocator<T>>;

  Impl() : items(MakeAllocator()) {
    if constexpr (kBlock > 0) items.reserve(kBlock);
  }
  // The copy keeps its items in its own buffer, never in |other|'s.
  Impl(const Impl& other) : Impl() { items.insert(items.end(), other.items.begin(), other.items.end()); }
  Impl& operator=(const Impl&) = delete;
  virtual ~Impl() = default;

 private:
  Allocator MakeAllocator() {
    if constexpr (kBlock > 0) {
      block_.bytes = bytes_;
      block_.size = sizeof(bytes_);
      return Allocator(&block_);
    } else {
      return Allocator();
    }
  }

  // Declared before |items|, which may keep its first block in them.
  alignas(T) unsigned char bytes_[kBlock == 0 ? 1 : kBlock * sizeof(T)];
  FirstBlock block_;

 public:
  std::vector<T, Allocator> items;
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
template class NQV2KEVVector<V2KEVFriendInfo>;
template class NQV2KEVVector<V2KEVFriendInfoResult>;
template class NQV2KEVVector<V2KEVFriendApplication>;
template class NQV2KEVVector<V2KEVFriendOperationResult>;
template class NQV2KEVVector<V2KEVFriendCheckResult>;
template class NQV2KEVVector<V2KEVFriendGroup>;
template class NQV2KEVVector<V2KEVMessageReceipt>;
template class NQV2KEVVector<V2KEVMessageExtension>;
template class NQV2KEVVector<V2KEVMessageReaction>;
template class NQV2KEVVector<V2KEVMessageReactionChangeInfo>;
template class NQV2KEVVector<V2KEVGroupMemberInfo>;
template class NQV2KEVVector<V2KEVGroupMemberFullInfo>;
template class NQV2KEVVector<V2KEVGroupChangeInfo>;
template class NQV2KEVVector<V2KEVGroupMemberChangeInfo>;
template class NQV2KEVVector<V2KEVGroupMemberOperationResult>;
template class NQV2KEVVector<V2KEVCreateGroupMemberInfo>;
template class NQV2KEVVector<V2KEVGroupInfo>;
template class NQV2KEVVector<V2KEVGroupInfoResult>;
template class NQV2KEVVector<V2KEVGroupApplication>;
template class NQV2KEVVector<V2KEVTopicInfoResult>;
template class NQV2KEVVector<V2KEVTopicOperationResult>;
template class NQV2KEVMap<NQV2KEVGroupMemberFullInfoVector>;
template class NQV2KEVVector<V2KEVReceiveMessageOptInfo>;
template class NQV2KEVVector<V2KEVMessageExtensionResult>;
template class NQV2KEVVector<V2KEVMessageReactionResult>;
template class NQV2KEVVector<V2KEVMessageSearchResultItem>;
