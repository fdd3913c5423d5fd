#include "core/storage/notify/notify_center.h"

#include <algorithm>

NotifyCenter* NotifyCenter::GetInstance() {
  static NotifyCenter* const instance = new NotifyCenter();
  return instance;
}

NotifyCenter::NotifyCenter() { lists_.max_load_factor(1.0f); }

NotifyCenter::~NotifyCenter() = default;

void NotifyCenter::Append(int32_t event_id, std::unique_ptr<NotifyObserver> observer) {
  lists_[event_id].observers.push_back(std::move(observer));
}

void NotifyCenter::Unregister(int32_t event_id, const void* owner) {
  auto it = lists_.find(event_id);
  if (it == lists_.end()) return;
  ObserverList& list = it->second;
  for (auto& observer : list.observers) {
    if (observer->owner() == owner) observer->MarkRemoved();
  }
  // During a walk the entries stay (marked) so that the walk's indices and
  // the callback that may be running stay valid; the walk compacts.
  if (list.walking > 0) {
    list.has_removed = true;
  } else {
    Compact(&list);
  }
}

void NotifyCenter::Dispatch(int32_t event_id, NotifyObserver::TypeTag tag, const void* const* args) {
  auto it = lists_.find(event_id);
  if (it == lists_.end()) return;
  // unordered_map keeps element addresses across rehashing, so the list
  // stays valid while callbacks register other ids.
  ObserverList& list = it->second;
  ++list.walking;
  // The size is read on every step: observers appended by a callback are
  // called in this walk too. Observers are heap objects, so |observer|
  // survives the vector growing under it.
  for (std::size_t i = 0; i < list.observers.size(); ++i) {
    NotifyObserver* observer = list.observers[i].get();
    if (observer->removed() || observer->tag() != tag) continue;
    observer->Run(args);
  }
  if (--list.walking == 0 && list.has_removed) Compact(&list);
}

void NotifyCenter::Compact(ObserverList* list) {
  list->has_removed = false;
  // Move the removed ones out first: destroying an observer destroys its
  // callback, whose bound state may call back into the bus.
  std::vector<std::unique_ptr<NotifyObserver>> dead;
  auto keep = std::stable_partition(list->observers.begin(), list->observers.end(),
                                    [](const std::unique_ptr<NotifyObserver>& o) { return !o->removed(); });
  std::move(keep, list->observers.end(), std::back_inserter(dead));
  list->observers.erase(keep, list->observers.end());
}

std::size_t NotifyCenter::ObserverCount(int32_t event_id) const {
  auto it = lists_.find(event_id);
  if (it == lists_.end()) return 0;
  return static_cast<std::size_t>(std::count_if(it->second.observers.begin(), it->second.observers.end(),
                                                [](const auto& o) { return !o->removed(); }));
}

bool NotifyCenter::HasList(int32_t event_id) const { return lists_.count(event_id) != 0; }
