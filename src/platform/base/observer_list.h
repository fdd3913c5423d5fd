// A list of observers (not owned) that tolerates changes during a walk:
// observers are called in registration order; one removed during a walk is
// not called after its removal in that walk; one added during a walk is
// called later in that same walk. Removed entries are compacted when the
// outermost walk ends. Walks may nest.
//
// Not thread-safe: one thread adds, removes and walks. An observer must be
// removed before it is destroyed.
//
//   for (Observer& o : observers_) o.OnChanged();
#ifndef NEROVA_PLATFORM_BASE_OBSERVER_LIST_H_
#define NEROVA_PLATFORM_BASE_OBSERVER_LIST_H_

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace base {

// |check_empty| and |allow_reentrancy| are accepted for source compatibility;
// walks are always re-entrant here.
template <typename ObserverType, bool check_empty = false, bool allow_reentrancy = true>
class ObserverList {
 public:
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ObserverType;
    using difference_type = std::ptrdiff_t;
    using pointer = ObserverType*;
    using reference = ObserverType&;

    Iter() = default;
    explicit Iter(const ObserverList* list) : list_(list) {
      ++list_->walk_depth_;
      SkipRemoved();
    }
    Iter(const Iter& other) : list_(other.list_), index_(other.index_) {
      if (list_) ++list_->walk_depth_;
    }
    Iter& operator=(Iter other) {
      std::swap(list_, other.list_);
      std::swap(index_, other.index_);
      return *this;
    }
    ~Iter() {
      if (list_ && --list_->walk_depth_ == 0) list_->Compact();
    }

    // Two iterators are equal when both are past the end, or at one entry.
    bool operator==(const Iter& other) const {
      if (AtEnd() || other.AtEnd()) return AtEnd() == other.AtEnd();
      return list_ == other.list_ && index_ == other.index_;
    }
    bool operator!=(const Iter& other) const { return !(*this == other); }
    Iter& operator++() {
      ++index_;
      SkipRemoved();
      return *this;
    }
    ObserverType& operator*() const { return *list_->observers_[index_]; }
    ObserverType* operator->() const { return list_->observers_[index_]; }
    ObserverType* GetCurrent() const { return AtEnd() ? nullptr : list_->observers_[index_]; }

   private:
    bool AtEnd() const { return list_ == nullptr || index_ >= list_->observers_.size(); }
    void SkipRemoved() {
      // The size is read afresh: entries added during the walk are visited.
      while (index_ < list_->observers_.size() && list_->observers_[index_] == nullptr) ++index_;
    }

    const ObserverList* list_ = nullptr;
    size_t index_ = 0;
  };

  using iterator = Iter;
  using const_iterator = Iter;

  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  Iter begin() const { return Iter(this); }
  Iter end() const { return Iter(); }

  // Adds |obs| at the end. Adding a null or an observer already present does
  // nothing.
  void AddObserver(ObserverType* obs) {
    if (obs == nullptr || HasObserver(obs)) return;
    observers_.push_back(obs);
  }

  // Removes |obs|; does nothing when it is absent. During a walk the entry is
  // blanked and compacted when the walk ends.
  void RemoveObserver(const ObserverType* obs) {
    auto it = std::find(observers_.begin(), observers_.end(), obs);
    if (it == observers_.end()) return;
    if (walk_depth_ > 0) {
      *it = nullptr;
    } else {
      observers_.erase(it);
    }
  }

  bool HasObserver(const ObserverType* obs) const {
    return obs != nullptr && std::find(observers_.begin(), observers_.end(), obs) != observers_.end();
  }

  void Clear() {
    if (walk_depth_ > 0) {
      std::fill(observers_.begin(), observers_.end(), nullptr);
    } else {
      observers_.clear();
    }
  }

  bool empty() const {
    return std::all_of(observers_.begin(), observers_.end(),
                       [](const ObserverType* o) { return o == nullptr; });
  }
  bool might_have_observers() const { return !empty(); }

 private:
  void Compact() const {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
  }

  // Mutable: a walk over a const list still compacts when it ends.
  mutable std::vector<ObserverType*> observers_;
  mutable int walk_depth_ = 0;
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_OBSERVER_LIST_H_
