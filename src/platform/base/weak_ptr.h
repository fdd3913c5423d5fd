// Weak pointers: a WeakPtr<T> refers to an object without owning it and reads
// as null once the object's WeakPtrFactory is destroyed or invalidated. Tasks
// bound to a WeakPtr receiver (base::BindOnce(&Foo::Bar, weak)) do nothing
// once the target is gone, which is how work crosses threads safely here.
//
// Threads: a WeakPtr may be copied and moved to any thread, but it is
// dereferenced (get, ->, *, bool) and invalidated only on the thread that owns
// the object; the validity flag is atomic, so a task runner may also ask
// whether a posted callback was cancelled. The WeakPtrFactory is the object's
// LAST member, so weak pointers die before the other members do.
#ifndef NEROVA_PLATFORM_BASE_WEAK_PTR_H_
#define NEROVA_PLATFORM_BASE_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/base/ref_counted.h"
#include "platform/base/scoped_refptr.h"

namespace base {

template <typename T>
class WeakPtrFactory;

namespace internal {

// Shared between a factory and its weak pointers; cleared by the factory.
class WeakReferenceFlag : public RefCountedThreadSafe<WeakReferenceFlag> {
 public:
  WeakReferenceFlag() = default;
  bool IsValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate() { valid_.store(false, std::memory_order_release); }

 private:
  friend class RefCountedThreadSafe<WeakReferenceFlag>;
  ~WeakReferenceFlag() = default;
  std::atomic<bool> valid_{true};
};

}  // namespace internal

template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}  // NOLINT: implicit like nullptr
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(const WeakPtr<U>& other) : flag_(other.flag_), ptr_(other.ptr_) {}  // NOLINT
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  WeakPtr(WeakPtr<U>&& other) : flag_(std::move(other.flag_)), ptr_(other.ptr_) {}  // NOLINT

  // The object, or null when it is gone. Owner thread only.
  T* get() const { return (flag_ && flag_->IsValid()) ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    flag_ = nullptr;
    ptr_ = nullptr;
  }

  // True when the pointer may still be valid; may be asked on any thread
  // (the answer can turn false at any moment, never back to true).
  bool MaybeValid() const { return flag_ && flag_->IsValid(); }
  // True when the pointer once referred to an object that is now gone.
  bool WasInvalidated() const { return flag_ && !flag_->IsValid(); }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;

  WeakPtr(scoped_refptr<internal::WeakReferenceFlag> flag, T* ptr)
      : flag_(std::move(flag)), ptr_(ptr) {}

  scoped_refptr<internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

template <typename T>
bool operator==(const WeakPtr<T>& weak, std::nullptr_t) {
  return weak.get() == nullptr;
}

// Hands out weak pointers to one object and invalidates them when it is
// destroyed. Owner thread only.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  ~WeakPtrFactory() { InvalidateWeakPtrs(); }
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;

  WeakPtr<T> GetWeakPtr() const {
    if (!flag_) flag_ = MakeRefCounted<internal::WeakReferenceFlag>();
    return WeakPtr<T>(flag_, ptr_);
  }

  // Every weak pointer handed out so far reads as null from now on; new ones
  // can still be taken.
  void InvalidateWeakPtrs() {
    if (flag_) {
      flag_->Invalidate();
      flag_ = nullptr;
    }
  }

  // True while a weak pointer taken from this factory still exists.
  bool HasWeakPtrs() const { return flag_ && !flag_->HasOneRef(); }

 private:
  mutable scoped_refptr<internal::WeakReferenceFlag> flag_;
  T* const ptr_;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_WEAK_PTR_H_
