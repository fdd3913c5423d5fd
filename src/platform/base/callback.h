// Bound callbacks. OnceCallback<R(Args...)> is move-only and runs at most
// once: std::move(cb).Run(args...). RepeatingCallback<R(Args...)> is copyable
// and may run many times. Both are made with base::BindOnce /
// base::BindRepeating (bind.h); a default-constructed callback is null.
//
// A callback object belongs to one thread at a time; it may be moved to
// another thread (that is what posting a task does). Running it checks the
// receiver's WeakPtr, when it was bound to one, on the running thread.
#ifndef NEROVA_PLATFORM_BASE_CALLBACK_H_
#define NEROVA_PLATFORM_BASE_CALLBACK_H_

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace base {

namespace internal {

// The type-erased functor and bound arguments behind a callback.
template <typename R, typename... Args>
class BindStateBase {
 public:
  virtual ~BindStateBase() = default;
  // Runs the functor. A once state moves its bound arguments into the call;
  // a repeating state passes them as lvalues.
  virtual R Run(Args&&... args) = 0;
  // True when running would do nothing because the receiver is gone. Safe to
  // ask on any thread.
  virtual bool IsCancelled() const { return false; }
  // Move-constructs this state into |storage| and returns it there. Called
  // only for states small enough to live inside a OnceCallback.
  virtual BindStateBase* MoveTo(void* storage) noexcept = 0;
};

// States up to this size live inside the OnceCallback object: posting a
// small task then costs no allocation.
inline constexpr size_t kInlineCallbackStorage = 48;

template <typename StateT>
inline constexpr bool kFitsInline =
    sizeof(StateT) <= kInlineCallbackStorage && alignof(StateT) <= alignof(std::max_align_t) &&
    std::is_nothrow_move_constructible_v<StateT>;

}  // namespace internal

template <typename Signature>
class OnceCallback;
template <typename Signature>
class RepeatingCallback;

template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using RunType = R(Args...);
  using State = internal::BindStateBase<R, Args...>;

  constexpr OnceCallback() = default;
  constexpr OnceCallback(std::nullptr_t) {}  // NOLINT: implicit like nullptr
  explicit OnceCallback(std::unique_ptr<State> state) : state_(state.release()) {}
  // A repeating callback can always stand where a once callback is wanted.
  OnceCallback(RepeatingCallback<R(Args...)> other);  // NOLINT: implicit by design

  // Builds a StateT from |args|, inside the callback when it fits.
  template <typename StateT, typename... A>
  static OnceCallback Create(A&&... args) {
    OnceCallback cb;
    if constexpr (internal::kFitsInline<StateT>) {
      cb.state_ = new (cb.storage_) StateT(std::forward<A>(args)...);
      cb.inline_ = true;
    } else {
      cb.state_ = new StateT(std::forward<A>(args)...);
    }
    return cb;
  }

  OnceCallback(OnceCallback&& other) noexcept { TakeFrom(other); }
  OnceCallback& operator=(OnceCallback&& other) noexcept {
    if (this != &other) {
      Destroy();
      TakeFrom(other);
    }
    return *this;
  }
  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;
  ~OnceCallback() { Destroy(); }

  bool is_null() const { return state_ == nullptr; }
  explicit operator bool() const { return state_ != nullptr; }
  void Reset() { Destroy(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }
  bool MaybeValid() const { return state_ && !state_->IsCancelled(); }

  // Runs the callback and leaves it null. Must not be null. The state moves
  // to this frame first, so the task may destroy the object that held it.
  R Run(Args... args) && {
    OnceCallback running(std::move(*this));
    return running.state_->Run(std::forward<Args>(args)...);
  }
  R Run(Args... args) const& = delete;  // write std::move(cb).Run(...)

 private:
  void TakeFrom(OnceCallback& other) noexcept {
    if (other.state_ == nullptr) return;
    if (other.inline_) {
      state_ = other.state_->MoveTo(storage_);
      inline_ = true;
      other.state_->~State();
    } else {
      state_ = other.state_;
    }
    other.state_ = nullptr;
    other.inline_ = false;
  }
  void Destroy() {
    if (state_ == nullptr) return;
    if (inline_) {
      state_->~State();
    } else {
      delete state_;
    }
    state_ = nullptr;
    inline_ = false;
  }

  State* state_ = nullptr;
  bool inline_ = false;
  alignas(std::max_align_t) unsigned char storage_[internal::kInlineCallbackStorage];
};

template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using RunType = R(Args...);
  using State = internal::BindStateBase<R, Args...>;

  constexpr RepeatingCallback() = default;
  constexpr RepeatingCallback(std::nullptr_t) {}  // NOLINT: implicit like nullptr
  explicit RepeatingCallback(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool is_null() const { return state_ == nullptr; }
  explicit operator bool() const { return state_ != nullptr; }
  void Reset() { state_.reset(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }
  bool MaybeValid() const { return state_ && !state_->IsCancelled(); }
  // Two callbacks are equal when they are copies of one bound callback.
  bool operator==(const RepeatingCallback& other) const { return state_ == other.state_; }

  // Runs the callback; it stays usable. Must not be null.
  R Run(Args... args) const& { return state_->Run(std::forward<Args>(args)...); }
  // Runs and drops this reference.
  R Run(Args... args) && {
    std::shared_ptr<State> state = std::move(state_);
    return state->Run(std::forward<Args>(args)...);
  }

 private:
  friend class OnceCallback<R(Args...)>;
  std::shared_ptr<State> state_;
};

namespace internal {

// Lets a once callback run a shared repeating state.
template <typename R, typename... Args>
class RepeatingAdapterState final : public BindStateBase<R, Args...> {
 public:
  explicit RepeatingAdapterState(std::shared_ptr<BindStateBase<R, Args...>> state)
      : state_(std::move(state)) {}
  R Run(Args&&... args) override { return state_->Run(std::forward<Args>(args)...); }
  bool IsCancelled() const override { return state_->IsCancelled(); }
  BindStateBase<R, Args...>* MoveTo(void* storage) noexcept override {
    return new (storage) RepeatingAdapterState(std::move(*this));
  }

 private:
  std::shared_ptr<BindStateBase<R, Args...>> state_;
};

}  // namespace internal

template <typename R, typename... Args>
OnceCallback<R(Args...)>::OnceCallback(RepeatingCallback<R(Args...)> other) {
  if (other.state_) {
    *this = Create<internal::RepeatingAdapterState<R, Args...>>(std::move(other.state_));
  }
}

using OnceClosure = OnceCallback<void()>;
using RepeatingClosure = RepeatingCallback<void()>;

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_CALLBACK_H_
