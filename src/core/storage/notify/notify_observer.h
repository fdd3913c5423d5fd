// NotifyObserver: one registration on the event bus (NotifyCenter): the
// registering object's key and its callback, type-erased. Owned by the
// observer list of its event id; destroyed when unregistered (after the
// walk that is running, if any). Logic thread only.
#ifndef NEROVA_CORE_STORAGE_NOTIFY_NOTIFY_OBSERVER_H_
#define NEROVA_CORE_STORAGE_NOTIFY_NOTIFY_OBSERVER_H_

#include <type_traits>
#include <utility>

#include "platform/base/callback.h"

class NotifyObserver {
 public:
  // Identifies an argument list: the address of one static per list of
  // decayed argument types.
  using TypeTag = const void*;

  template <typename... Args>
  static TypeTag TagOf() {
    static const char kTag = 0;
    return &kTag;
  }

  NotifyObserver(const void* owner, TypeTag tag) : owner_(owner), tag_(tag) {}
  NotifyObserver(const NotifyObserver&) = delete;
  NotifyObserver& operator=(const NotifyObserver&) = delete;
  virtual ~NotifyObserver() = default;

  const void* owner() const { return owner_; }
  TypeTag tag() const { return tag_; }
  bool removed() const { return removed_; }
  void MarkRemoved() { removed_ = true; }

  // Runs the callback with the arguments at |args| (each a pointer to the
  // decayed argument type). The caller has checked tag().
  virtual void Run(const void* const* args) = 0;

 private:
  const void* const owner_;
  const TypeTag tag_;
  bool removed_ = false;
};

// The observer of one argument list. Arguments reach the callback by const
// reference (a callback that takes a copy makes its own).
template <typename... Args>
class TypedNotifyObserver final : public NotifyObserver {
 public:
  static_assert(((!std::is_reference_v<Args> ||
                  (std::is_const_v<std::remove_reference_t<Args>> && std::is_lvalue_reference_v<Args>)) &&
                 ...),
                "event callbacks take their arguments by value or by const reference");

  TypedNotifyObserver(const void* owner, base::RepeatingCallback<void(Args...)> callback)
      : NotifyObserver(owner, TagOf<std::decay_t<Args>...>()), callback_(std::move(callback)) {}

  ~TypedNotifyObserver() override {
    // The callback goes first, then the observer.
    callback_.Reset();
  }

  void Run(const void* const* args) override { RunWith(args, std::index_sequence_for<Args...>()); }

 private:
  template <std::size_t... I>
  void RunWith([[maybe_unused]] const void* const* args, std::index_sequence<I...>) {
    if (callback_.is_null()) return;
    callback_.Run(*static_cast<const std::decay_t<Args>*>(args[I])...);
  }

  base::RepeatingCallback<void(Args...)> callback_;
};

#endif  // NEROVA_CORE_STORAGE_NOTIFY_NOTIFY_OBSERVER_H_
