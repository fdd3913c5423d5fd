// IDsInFlight: the IDs that the ID converter's server requests are asking
// for right now, each with the conversions waiting for that answer instead
// of asking again. A burst of sends to one receiver (or of pushes from one
// sender) whose ID is not cached yet thus costs one request, not one each:
// on a lossy link every extra request is more to lose and to send again
// after each reconnect.
//
//   in_flight.Join(&context->remaining, context);  // takes the IDs asked already
//   in_flight.Start(batch, request);               // the rest go out
//   ...
//   for (auto& [id, waiters] : in_flight.End(batch, request)) ...
//
// A request is named by a number of the converter's own, so an answer that
// comes after Clear (logout) cannot release the waiters of a later request
// for the same ID. Logic thread only; owned by the IDConvertor.
#ifndef NEROVA_CORE_ENGINE_ID_ID_IN_FLIGHT_H_
#define NEROVA_CORE_ENGINE_ID_ID_IN_FLIGHT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

template <typename ID, typename Context>
class IDsInFlight {
 public:
  using Waiters = std::vector<std::shared_ptr<Context>>;

  // Moves the IDs of |ids| that a request is already asking for out of the
  // set and makes |context| wait for them; returns how many it now awaits.
  size_t Join(std::set<ID>* ids, const std::shared_ptr<Context>& context) {
    size_t joined = 0;
    for (auto it = ids->begin(); it != ids->end();) {
      auto asked = entries_.find(*it);
      if (asked == entries_.end()) {
        ++it;
        continue;
      }
      asked->second.waiters.push_back(context);
      ++joined;
      it = ids->erase(it);
    }
    return joined;
  }

  // Request |request| asks for |ids| now.
  void Start(const std::set<ID>& ids, uint64_t request) {
    for (const ID& id : ids) entries_[id] = Entry{request, {}};
  }

  // Request |request| has its final outcome for |ids|: each ID it still
  // held with the conversions that waited for it (none for an ID that Clear
  // or a later request has taken over).
  std::vector<std::pair<ID, Waiters>> End(const std::set<ID>& ids, uint64_t request) {
    std::vector<std::pair<ID, Waiters>> ended;
    for (const ID& id : ids) {
      auto found = entries_.find(id);
      if (found == entries_.end() || found->second.request != request) continue;
      ended.emplace_back(id, std::move(found->second.waiters));
      entries_.erase(found);
    }
    return ended;
  }

  // Forgets every request (logout); returns all their waiters, a waiter
  // once for each ID it awaited.
  Waiters Clear() {
    Waiters all;
    for (auto& [id, entry] : entries_) {
      for (auto& waiter : entry.waiters) all.push_back(std::move(waiter));
    }
    entries_.clear();
    return all;
  }

  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    uint64_t request = 0;
    Waiters waiters;
  };

  std::map<ID, Entry> entries_;
};

#endif  // NEROVA_CORE_ENGINE_ID_ID_IN_FLIGHT_H_
