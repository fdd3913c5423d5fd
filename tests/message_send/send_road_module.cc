/*
 * Assembles the send road from one shared storage, a repeat checker and a sender, and gives the
 * engine this assembly as its message module. The constructor wires the parts together; Init then
 * starts the checker before the sender, and Uninit stops them in reverse. Sends and cancels pass
 * straight to the sender, while a local insertion goes to the storage and is announced on the bus.
 */
#include "tests/message_send/send_road_module.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/notify/notify_center.h"

namespace {

SendRoadModule* g_current = nullptr;

class SendRoadFactory : public EngineModuleFactory {
 public:
  std::unique_ptr<MessageModule> CreateMessage() override { return std::make_unique<SendRoadModule>(); }
};

}  // namespace

SendRoadModule::SendRoadModule()
    : storage_(std::make_shared<MessageStorage>()), checker_(std::make_shared<RepeatMessageChecker>()) {
  checker_->SetMessageStorage(storage_);
  sender_.SetMessageStorage(storage_);
  sender_.SetRepeatMessageChecker(checker_);
  g_current = this;
}

SendRoadModule::~SendRoadModule() {
  // Cleared only while it still names this module, since a module built later may already have put
  // its own address there.
  if (g_current == this) g_current = nullptr;
}

SendRoadModule* SendRoadModule::Current() { return g_current; }

void SendRoadModule::InstallFactory() { EngineModuleFactory::SetForProcess(std::make_unique<SendRoadFactory>()); }

void SendRoadModule::SetBriefUserInfoProvider(BriefUserInfoProvider* provider) {
  sender_.SetBriefUserInfoProvider(provider);
}

void SendRoadModule::SetConversationProvider(ConversationProvider* provider) {
  sender_.SetConversationProvider(provider);
}

void SendRoadModule::Init() {
  checker_->Init(GetServerTimeSeconds());
  sender_.Init();
}

void SendRoadModule::Uninit() {
  sender_.Uninit();
  checker_->Uninit();
}

void SendRoadModule::SendMessageWithProgress(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                                             OwnedMessageCallback callback) {
  sender_.SendMessage(std::move(message), std::move(progress), std::move(callback));
}

void SendRoadModule::CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback) {
  sender_.CancelSendingMessage(message_id, std::move(callback));
}

void SendRoadModule::InsertLocalMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  storage_->InsertMessage(message.get(), false);
  // Listeners share a clone because the original is moved into the callback at the end.
  std::shared_ptr<im::Message> shared = message->Clone();
  NotifyCenter::GetInstance()->Post(MessageSender::kMessageStoredEvent, GetConversationKeyOfMessage(message.get()),
                                    uint32_t{3}, shared);
  std::move(callback).Run(0, "OK", std::move(message));
}
