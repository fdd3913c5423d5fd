// base::BindOnce / base::BindRepeating: make a callback from a functor and
// some leading arguments.
//
//   base::BindOnce(&FreeFunction, 1, "a")
//   base::BindOnce([](int x, int y) { ... }, 1)           // Run(2) calls (1, 2)
//   base::BindOnce(&Foo::OnDone, weak_factory_.GetWeakPtr(), std::move(done))
//   base::BindRepeating(&Foo::Tick, base::Unretained(this))
//   base::BindOnce(std::move(other_callback), arg)        // partial application
//
// Bound arguments are stored by value (decayed) and moved into the call of a
// once callback; a repeating callback passes them as lvalues. A method bound
// to a WeakPtr receiver must return void and does nothing when the receiver is
// gone at run time; such a callback also reports IsCancelled(). A method may
// also be bound to base::Unretained(ptr) (caller guarantees the lifetime), a
// raw pointer, a scoped_refptr (keeps the object alive) or a std::unique_ptr.
// Lambdas must not be generic (their parameters must be spelled out).
#ifndef NEROVA_PLATFORM_BASE_BIND_H_
#define NEROVA_PLATFORM_BASE_BIND_H_

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

namespace base {

// Binds a raw pointer whose lifetime the caller guarantees.
template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* p) : ptr_(p) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

template <typename T>
UnretainedWrapper<T> Unretained(T* p) {
  return UnretainedWrapper<T>(p);
}

// Binds an object that the callback owns and deletes with itself; the
// function receives a raw pointer to it.
template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(std::unique_ptr<T> p) : ptr_(std::move(p)) {}
  T* get() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

template <typename T>
OwnedWrapper<T> Owned(T* p) {
  return OwnedWrapper<T>(std::unique_ptr<T>(p));
}
template <typename T>
OwnedWrapper<T> Owned(std::unique_ptr<T> p) {
  return OwnedWrapper<T>(std::move(p));
}

namespace internal {

template <typename... T>
struct TypeList {};

template <size_t N, typename List>
struct DropTypeListItem;
template <size_t N, typename T, typename... L>
struct DropTypeListItem<N, TypeList<T, L...>> : DropTypeListItem<N - 1, TypeList<L...>> {};
template <typename T, typename... L>
struct DropTypeListItem<0, TypeList<T, L...>> {
  using Type = TypeList<T, L...>;
};
template <>
struct DropTypeListItem<0, TypeList<>> {
  using Type = TypeList<>;
};

// What a functor returns and takes. A method takes its receiver first.
template <typename F, typename = void>
struct FunctorTraits;

template <typename R, typename... A>
struct FunctorTraits<R (*)(A...)> {
  using Return = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...) noexcept> : FunctorTraits<R (*)(A...)> {};
template <typename R, typename... A>
struct FunctorTraits<R(A...)> : FunctorTraits<R (*)(A...)> {};

#define NEROVA_METHOD_TRAITS(QUALIFIERS)                              \
  template <typename R, typename C, typename... A>                    \
  struct FunctorTraits<R (C::*)(A...) QUALIFIERS> {                   \
    using Return = R;                                                 \
    using Params = TypeList<C*, A...>;                                \
    using LambdaParams = TypeList<A...>;                              \
    static constexpr bool kIsMethod = true;                           \
  };
NEROVA_METHOD_TRAITS()
NEROVA_METHOD_TRAITS(const)
NEROVA_METHOD_TRAITS(noexcept)
NEROVA_METHOD_TRAITS(const noexcept)
NEROVA_METHOD_TRAITS(&)
NEROVA_METHOD_TRAITS(const&)
NEROVA_METHOD_TRAITS(&&)
NEROVA_METHOD_TRAITS(const&&)
#undef NEROVA_METHOD_TRAITS

// Lambdas and other objects with one non-template operator().
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> {
  using Return = typename FunctorTraits<decltype(&F::operator())>::Return;
  using Params = typename FunctorTraits<decltype(&F::operator())>::LambdaParams;
  static constexpr bool kIsMethod = false;
};

template <typename R, typename... A>
struct FunctorTraits<OnceCallback<R(A...)>> {
  using Return = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... A>
struct FunctorTraits<RepeatingCallback<R(A...)>> {
  using Return = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
struct IsPointerWrapper : std::false_type {};
template <typename T>
struct IsPointerWrapper<UnretainedWrapper<T>> : std::true_type {};
template <typename T>
struct IsPointerWrapper<OwnedWrapper<T>> : std::true_type {};

// A bound argument as the function receives it: wrappers become raw pointers.
template <typename T>
decltype(auto) Unwrap(T&& value) {
  if constexpr (IsPointerWrapper<std::decay_t<T>>::value) {
    return value.get();
  } else {
    return std::forward<T>(value);
  }
}

template <typename T>
struct IsOnceCallback : std::false_type {};
template <typename S>
struct IsOnceCallback<OnceCallback<S>> : std::true_type {};
template <typename T>
struct IsRepeatingCallback : std::false_type {};
template <typename S>
struct IsRepeatingCallback<RepeatingCallback<S>> : std::true_type {};

template <typename F, typename... A>
decltype(auto) InvokeFunctor(bool once, F& f, A&&... args) {
  if constexpr (IsOnceCallback<F>::value) {
    (void)once;
    return std::move(f).Run(std::forward<A>(args)...);
  } else if constexpr (IsRepeatingCallback<F>::value) {
    if (once) return std::move(f).Run(std::forward<A>(args)...);
    return f.Run(std::forward<A>(args)...);
  } else {
    (void)once;
    return std::invoke(f, std::forward<A>(args)...);
  }
}

template <bool kOnce, typename F, typename UnboundList, typename... Bound>
class BindState;

template <bool kOnce, typename F, typename... Unbound, typename... Bound>
class BindState<kOnce, F, TypeList<Unbound...>, Bound...> final
    : public BindStateBase<typename FunctorTraits<F>::Return, Unbound...> {
 public:
  using R = typename FunctorTraits<F>::Return;
  static constexpr bool kWeakReceiver =
      FunctorTraits<F>::kIsMethod && sizeof...(Bound) > 0 &&
      IsWeakPtr<std::tuple_element_t<0, std::tuple<Bound..., void*>>>::value;
  static_assert(!kWeakReceiver || std::is_void_v<R>,
                "a method bound to a WeakPtr must return void: it may not run");

  template <typename FF, typename... BB>
  explicit BindState(FF&& f, BB&&... bound)
      : functor_(std::forward<FF>(f)), bound_(std::forward<BB>(bound)...) {}

  R Run(Unbound&&... args) override {
    return Call(std::index_sequence_for<Bound...>(), std::forward<Unbound>(args)...);
  }
  BindStateBase<R, Unbound...>* MoveTo(void* storage) noexcept override {
    // Only a state that OnceCallback::Create put inline is ever moved; for
    // any other the move into the small buffer is not even compiled, so no
    // compiler looks at a copy of a large state into it.
    if constexpr (kFitsInline<BindState>) {
      return new (storage) BindState(std::move(*this));
    } else {
      std::abort();  // never: such states are not stored inline
    }
  }

  bool IsCancelled() const override {
    if constexpr (kWeakReceiver) {
      return !std::get<0>(bound_).MaybeValid();
    } else if constexpr (IsOnceCallback<F>::value || IsRepeatingCallback<F>::value) {
      return functor_.IsCancelled();
    } else {
      return false;
    }
  }

 private:
  template <size_t I>
  decltype(auto) Arg() {
    if constexpr (kOnce) {
      return Unwrap(std::move(std::get<I>(bound_)));
    } else {
      return Unwrap(std::get<I>(bound_));
    }
  }

  template <size_t... I>
  R Call(std::index_sequence<I...>, Unbound&&... args) {
    if constexpr (kWeakReceiver) {
      return CallWeak(std::make_index_sequence<sizeof...(Bound) - 1>(),
                             std::forward<Unbound>(args)...);
    } else {
      return InvokeFunctor(kOnce, functor_, Arg<I>()..., std::forward<Unbound>(args)...);
    }
  }

  template <size_t... I>
  void CallWeak(std::index_sequence<I...>, Unbound&&... args) {
    auto* receiver = std::get<0>(bound_).get();
    if (receiver == nullptr) return;
    std::invoke(functor_, receiver, Arg<I + 1>()..., std::forward<Unbound>(args)...);
  }

  F functor_;
  std::tuple<Bound...> bound_;
};

template <bool kOnce, typename F, typename... Bound>
using BindStateFor =
    BindState<kOnce, F,
              typename DropTypeListItem<sizeof...(Bound),
                                        typename FunctorTraits<F>::Params>::Type,
              Bound...>;

template <typename R, typename List>
struct CallbackTypes;
template <typename R, typename... A>
struct CallbackTypes<R, TypeList<A...>> {
  using Once = OnceCallback<R(A...)>;
  using Repeating = RepeatingCallback<R(A...)>;
};

template <typename F, typename... Bound>
using CallbackTypesFor =
    CallbackTypes<typename FunctorTraits<F>::Return,
                  typename DropTypeListItem<sizeof...(Bound),
                                            typename FunctorTraits<F>::Params>::Type>;

}  // namespace internal

template <typename F, typename... Args>
auto BindOnce(F&& functor, Args&&... args) {
  using Functor = std::decay_t<F>;
  using State = internal::BindStateFor<true, Functor, std::decay_t<Args>...>;
  using Callback = typename internal::CallbackTypesFor<Functor, std::decay_t<Args>...>::Once;
  return Callback::template Create<State>(std::forward<F>(functor), std::forward<Args>(args)...);
}

template <typename F, typename... Args>
auto BindRepeating(F&& functor, Args&&... args) {
  using Functor = std::decay_t<F>;
  static_assert(!internal::IsOnceCallback<Functor>::value,
                "a once callback cannot become a repeating one");
  using State = internal::BindStateFor<false, Functor, std::decay_t<Args>...>;
  using Callback =
      typename internal::CallbackTypesFor<Functor, std::decay_t<Args>...>::Repeating;
  return Callback(std::make_shared<State>(std::forward<F>(functor), std::forward<Args>(args)...));
}

// A callback of any void signature that does nothing, for callers that must
// pass one: base::OnceCallback<void(int)> cb = base::DoNothing();
class DoNothing {
 public:
  template <typename... A>
  operator OnceCallback<void(A...)>() const {  // NOLINT: implicit by design
    return BindOnce([](A...) {});
  }
  template <typename... A>
  operator RepeatingCallback<void(A...)>() const {  // NOLINT: implicit by design
    return BindRepeating([](A...) {});
  }
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_BIND_H_
