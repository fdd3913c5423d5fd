// TakeSmallestIDs: moves the first |count| IDs (the smallest, in the set's
// order) out of a set and returns them in ascending order: how the ID
// converter cuts table selects and server requests into bounded batches.
#ifndef NEROVA_CORE_ENGINE_ID_ID_BATCH_H_
#define NEROVA_CORE_ENGINE_ID_ID_BATCH_H_

#include <cstddef>
#include <set>
#include <vector>

template <typename T>
std::vector<T> TakeSmallestIDs(std::set<T>* from, size_t count) {
  std::vector<T> taken;
  auto it = from->begin();
  while (it != from->end() && taken.size() < count) {
    taken.push_back(*it);
    it = from->erase(it);
  }
  return taken;
}

#endif  // NEROVA_CORE_ENGINE_ID_ID_BATCH_H_
