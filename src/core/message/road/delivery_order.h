// DeliveryOrder: keeps the announcements of dispatched messages in the
// order they were dispatched, one line per conversation. A message whose
// repeat check needs the database, or whose row is written later than the
// next one's, would otherwise reach its conversation and the app after a
// message dispatched behind it (a sender's second text shown before the
// first).
//
// Each dispatched message takes a place in its conversation's line
// (Enter). Once the message is ready to be announced its announcement is
// handed over (Ready); it runs when every place before it has run its own
// or left the line. A message that is not announced (known, a
// notification, a row that failed) leaves its place (Leave), letting those
// behind it go. Lines of different conversations never wait for each other.
//
//   DeliveryOrder::Place place = order.Enter(key);
//   ...
//   order.Ready(place, base::BindOnce(&Announce, message));  // or Leave(place)
//
// An announcement may dispatch, enter, leave or make ready other places:
// the line is updated before each runs. Clear drops the waiting
// announcements unrun (logout).
//
// Owned by the message dispatcher (announcements) and by the message
// receiver (pushed messages while their IDs are converted); logic thread
// only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_DELIVERY_ORDER_H_
#define NEROVA_CORE_MESSAGE_ROAD_DELIVERY_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "core/model/conversation/conversation_key.h"
#include "platform/base/callback.h"

class DeliveryOrder {
 public:
  struct Place {
    im::ConversationKey key;
    uint64_t number = 0;
  };

  DeliveryOrder();
  DeliveryOrder(const DeliveryOrder&) = delete;
  DeliveryOrder& operator=(const DeliveryOrder&) = delete;
  ~DeliveryOrder();

  // The next place of |key|'s line.
  Place Enter(const im::ConversationKey& key);
  // |announce| runs once the places before |place| are through: at once
  // when none is left. A place that is not in a line (left, cleared) runs
  // it at once.
  void Ready(const Place& place, base::OnceClosure announce);
  // The place goes without an announcement; one not in a line is ignored.
  void Leave(const Place& place);
  // Every line is dropped, with the announcements that wait in it.
  void Clear();

  // No place is in a line.
  bool empty() const { return lines_.empty(); }
  // Places in lines (tests).
  size_t waiting() const;

 private:
  // A place of a line: its announcement once handed over.
  struct Waiting {
    bool ready = false;
    base::OnceClosure announce;
  };
  using Line = std::map<uint64_t, Waiting>;

  // Runs the ready announcements at the head of |key|'s line.
  void RunReady(const im::ConversationKey& key);

  std::map<im::ConversationKey, Line> lines_;
  uint64_t next_number_ = 0;
  // RunReady is under way for these lines: a place made ready meanwhile is
  // left to that loop.
  std::set<im::ConversationKey> running_;
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_DELIVERY_ORDER_H_
