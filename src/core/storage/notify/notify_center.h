// NotifyCenter: the process-wide, in-process event bus. Components that do
// not hold each other exchange events under integer ids (10001 connectivity
// changed: bool connected; 10002 server push: command text, body bytes; 10023
// server configuration updated: no arguments; 10003 to 10036 module events,
// each with the fixed argument list its posters and receivers share).
//
// Synchronous: Post runs every observer of the id, in registration order, on
// the posting thread before it returns; it is not a queue and crosses no
// thread. An observer may register, unregister or post from inside its
// callback: one removed during a walk is not called later in that walk (it is
// destroyed when the walk ends), one added during a walk is called later in
// the same walk.
//
// One instance per process, created on first use and never destroyed. Not
// thread-safe: Register, Unregister and Post run on the logic thread.
#ifndef NEROVA_CORE_STORAGE_NOTIFY_NOTIFY_CENTER_H_
#define NEROVA_CORE_STORAGE_NOTIFY_NOTIFY_CENTER_H_

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/storage/notify/notify_observer.h"
#include "platform/base/callback.h"

class NotifyCenter {
 public:
  static NotifyCenter* GetInstance();

  NotifyCenter();
  NotifyCenter(const NotifyCenter&) = delete;
  NotifyCenter& operator=(const NotifyCenter&) = delete;
  ~NotifyCenter();

  // Appends an observer {owner, callback} to the list of |event_id|. No
  // duplicate check: registering twice means being called twice per post.
  template <typename... Args>
  void Register(int32_t event_id, const void* owner, base::RepeatingCallback<void(Args...)> callback) {
    Append(event_id, std::make_unique<TypedNotifyObserver<Args...>>(owner, std::move(callback)));
  }

  // Removes and destroys every observer of |event_id| registered with
  // |owner|; other ids are untouched. Unknown ids or owners do nothing.
  void Unregister(int32_t event_id, const void* owner);

  // Runs the callback of every observer of |event_id| with |args|. An id
  // nobody registered does nothing. Observers registered with another
  // argument list (compared after decay: const T& and T are one list) are
  // skipped rather than called with arguments of the wrong type.
  template <typename... Args>
  void Post(int32_t event_id, const Args&... args) {
    const void* argv[sizeof...(Args) + 1] = {static_cast<const void*>(std::addressof(args))..., nullptr};
    Dispatch(event_id, NotifyObserver::TagOf<std::decay_t<Args>...>(), argv);
  }

  // Number of live observers of |event_id| (for tests and diagnostics).
  std::size_t ObserverCount(int32_t event_id) const;
  // Whether a list exists for |event_id|.
  bool HasList(int32_t event_id) const;

 private:
  struct ObserverList {
    std::vector<std::unique_ptr<NotifyObserver>> observers;
    int walking = 0;       // nesting depth of walks in progress
    bool has_removed = false;
  };

  void Append(int32_t event_id, std::unique_ptr<NotifyObserver> observer);
  void Dispatch(int32_t event_id, NotifyObserver::TypeTag tag, const void* const* args);
  static void Compact(ObserverList* list);

  std::unordered_map<int32_t, ObserverList> lists_;
};

#endif  // NEROVA_CORE_STORAGE_NOTIFY_NOTIFY_CENTER_H_
