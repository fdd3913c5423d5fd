// Owning smart pointer for objects that count their own references
// (RefCounted / RefCountedThreadSafe). Copying adds a reference, destroying
// drops one. One scoped_refptr object is not to be used by two threads at
// once; distinct copies may live on distinct threads when T is thread-safe.
#ifndef NEROVA_PLATFORM_BASE_SCOPED_REFPTR_H_
#define NEROVA_PLATFORM_BASE_SCOPED_REFPTR_H_

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace base {

template <typename T>
class scoped_refptr {
 public:
  using element_type = T;

  constexpr scoped_refptr() = default;
  constexpr scoped_refptr(std::nullptr_t) {}  // NOLINT: implicit like nullptr
  scoped_refptr(T* p) : ptr_(p) {             // NOLINT: implicit by design
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  scoped_refptr(const scoped_refptr<U>& r) : scoped_refptr(r.get()) {}  // NOLINT
  scoped_refptr(scoped_refptr&& r) noexcept : ptr_(std::exchange(r.ptr_, nullptr)) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release()) {}  // NOLINT
  ~scoped_refptr() {
    if (ptr_) ptr_->Release();
  }

  scoped_refptr& operator=(scoped_refptr r) noexcept {
    std::swap(ptr_, r.ptr_);
    return *this;
  }
  scoped_refptr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  void reset() { scoped_refptr().swap(*this); }
  void swap(scoped_refptr& r) noexcept { std::swap(ptr_, r.ptr_); }
  // Gives up the reference without releasing it; the caller now owns it.
  [[nodiscard]] T* release() { return std::exchange(ptr_, nullptr); }

  template <typename U>
  bool operator==(const scoped_refptr<U>& r) const { return ptr_ == r.get(); }
  bool operator==(std::nullptr_t) const { return ptr_ == nullptr; }
  template <typename U>
  bool operator==(const U* p) const { return ptr_ == p; }
  bool operator<(const scoped_refptr& r) const { return std::less<T*>()(ptr_, r.ptr_); }

 private:
  T* ptr_ = nullptr;
};

// Wraps an object that was just created with new (its count is 0).
template <typename T>
scoped_refptr<T> WrapRefCounted(T* t) {
  return scoped_refptr<T>(t);
}

template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  return scoped_refptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace base

// Chromium code names it without a namespace; both spellings work.
template <typename T>
using scoped_refptr = base::scoped_refptr<T>;

template <typename T>
struct std::hash<base::scoped_refptr<T>> {
  size_t operator()(const base::scoped_refptr<T>& p) const { return std::hash<T*>()(p.get()); }
};

#endif  // NEROVA_PLATFORM_BASE_SCOPED_REFPTR_H_
