// CppMessageDelivery: the C++ interface's delivery of received messages, for
// the Objective-C delivery benchmark's peer. It owns a V2KEVEngineObserver of
// the C++ interface with one simple and one advanced listener that read what
// the Objective-C benchmark's listener reads (the text and the sender). A
// file of its own: the two interfaces' class names cannot meet in one unit.
// Used on the thread that serves the main queue.
#ifndef NEROVA_BENCH_SUPPORT_CPP_MESSAGE_DELIVERY_H_
#define NEROVA_BENCH_SUPPORT_CPP_MESSAGE_DELIVERY_H_

#include <cstddef>
#include <memory>

#include "core/engine/observer/im_message_observer.h"

class CppMessageDelivery {
 public:
  CppMessageDelivery();
  ~CppMessageDelivery();
  CppMessageDelivery(const CppMessageDelivery&) = delete;
  CppMessageDelivery& operator=(const CppMessageDelivery&) = delete;

  // The engine's event, as the C++ interface's observer receives it.
  void OnReceiveNewMessages(const im::IMMessageObserver::MessageList& messages);
  size_t texts() const;
  size_t messages() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

#endif  // NEROVA_BENCH_SUPPORT_CPP_MESSAGE_DELIVERY_H_
