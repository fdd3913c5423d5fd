// Intrusive reference counting for objects shared through scoped_refptr.
// RefCountedThreadSafe keeps an atomic count, so references may be taken and
// dropped on any thread; the object is deleted by whichever thread drops the
// last one. RefCounted is the cheaper single-thread form.
//
//   class Ticket : public base::RefCountedThreadSafe<Ticket> {
//    private:
//     friend class base::RefCountedThreadSafe<Ticket>;
//     ~Ticket();
//   };
#ifndef NEROVA_PLATFORM_BASE_REF_COUNTED_H_
#define NEROVA_PLATFORM_BASE_REF_COUNTED_H_

#include <atomic>
#include <cstdint>

namespace base {

template <typename T>
class RefCountedThreadSafe {
 public:
  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete static_cast<const T*>(this);
    }
  }
  bool HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return ref_count_.load(std::memory_order_acquire) > 0; }

 protected:
  RefCountedThreadSafe() = default;
  ~RefCountedThreadSafe() = default;

 private:
  mutable std::atomic<int32_t> ref_count_{0};
};

template <typename T>
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const { ++ref_count_; }
  void Release() const {
    if (--ref_count_ == 0) delete static_cast<const T*>(this);
  }
  bool HasOneRef() const { return ref_count_ == 1; }
  bool HasAtLeastOneRef() const { return ref_count_ > 0; }

 protected:
  RefCounted() = default;
  ~RefCounted() = default;

 private:
  mutable int32_t ref_count_ = 0;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_REF_COUNTED_H_
