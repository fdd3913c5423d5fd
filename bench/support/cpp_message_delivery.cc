/*
 * Measures delivery by registering one counting object in both listener roles with an observer,
 * then passing each incoming batch to that observer. Its callbacks raise the tallies that the
 * accessors read back.
 */
#include "bench/support/cpp_message_delivery.h"

#include "api/cpp/observer/v2kev_engine_observer.h"
#include "nerova/V2KEVListener.h"
#include "nerova/V2KEVMessage.h"

namespace {

class CountingCppApp : public V2KEVSimpleMsgListener, public V2KEVAdvancedMsgListener {
 public:
  void OnRecvC2CTextMessage(const V2KEVString& msgID, const V2KEVUserFullInfo& sender,
                            const V2KEVString& text) override {
    ++texts;
    bytes += text.Length() + sender.userID.Length() + msgID.Length();
  }
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    ++messages;
    // The cast does not consult elemType, so it relies on the benchmark's messages carrying a text
    // element first.
    const auto* text = static_cast<const V2KEVTextElem*>(message.elemList[0]);
    bytes += text->text.Length() + message.sender.Length();
  }

  size_t texts = 0;
  size_t messages = 0;
  size_t bytes = 0;
};

}  // namespace

struct CppMessageDelivery::State {
  std::shared_ptr<V2KEVEngineObserver> observer = std::make_shared<V2KEVEngineObserver>();
  CountingCppApp app;
};

CppMessageDelivery::CppMessageDelivery() : state_(std::make_unique<State>()) {
  state_->observer->AddSimpleMsgListener(&state_->app);
  state_->observer->AddAdvancedMsgListener(&state_->app);
}

// The observer was given raw pointers into state_. State's members are destroyed in reverse order,
// app before observer, so both registrations are removed while app still exists.
CppMessageDelivery::~CppMessageDelivery() {
  state_->observer->RemoveSimpleMsgListener(&state_->app);
  state_->observer->RemoveAdvancedMsgListener(&state_->app);
}

void CppMessageDelivery::OnReceiveNewMessages(const im::IMMessageObserver::MessageList& messages) {
  state_->observer->OnReceiveNewMessages(messages);
}

size_t CppMessageDelivery::texts() const { return state_->app.texts; }
size_t CppMessageDelivery::messages() const { return state_->app.messages; }
