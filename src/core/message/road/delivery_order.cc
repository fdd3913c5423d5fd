#include "core/message/road/delivery_order.h"

#include <utility>

DeliveryOrder::DeliveryOrder() = default;
DeliveryOrder::~DeliveryOrder() = default;

DeliveryOrder::Place DeliveryOrder::Enter(const im::ConversationKey& key) {
  Place place{key, ++next_number_};
  lines_[key].emplace(place.number, Waiting());
  return place;
}

void DeliveryOrder::Ready(const Place& place, base::OnceClosure announce) {
  auto line = lines_.find(place.key);
  auto waiting = line != lines_.end() ? line->second.find(place.number) : Line::iterator();
  if (line == lines_.end() || waiting == line->second.end()) {
    if (announce) std::move(announce).Run();
    return;
  }
  waiting->second.ready = true;
  waiting->second.announce = std::move(announce);
  RunReady(place.key);
}

void DeliveryOrder::Leave(const Place& place) {
  auto line = lines_.find(place.key);
  if (line == lines_.end() || line->second.erase(place.number) == 0) return;
  if (line->second.empty()) {
    lines_.erase(line);
    return;
  }
  RunReady(place.key);
}

void DeliveryOrder::Clear() {
  // Taken out first: an announcement dropped here may leave its place.
  std::map<im::ConversationKey, Line> lines = std::move(lines_);
  lines_.clear();
  running_.clear();
  lines.clear();
}

size_t DeliveryOrder::waiting() const {
  size_t count = 0;
  for (const auto& [key, line] : lines_) count += line.size();
  return count;
}

void DeliveryOrder::RunReady(const im::ConversationKey& key) {
  // An announcement that makes a later place of the same line ready comes
  // back here: the loop below takes that place up in its turn.
  if (!running_.insert(key).second) return;
  while (true) {
    auto line = lines_.find(key);
    if (line == lines_.end() || line->second.empty() || !line->second.begin()->second.ready) break;
    base::OnceClosure announce = std::move(line->second.begin()->second.announce);
    line->second.erase(line->second.begin());
    if (line->second.empty()) lines_.erase(line);
    if (announce) std::move(announce).Run();
    // Clear ran from the announcement: the lines it dropped are gone.
    if (running_.count(key) == 0) return;
  }
  running_.erase(key);
}
