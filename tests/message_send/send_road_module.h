// SendRoadModule: the message module of the send tests: the part of the
// message center that the send road needs (the shared storage and repeat
// checker, the sender, started at login and stopped at logout), installed
// into the process-wide engine through an EngineModuleFactory.
//
// Logic thread only, like every module; owned by the engine. Tests reach it
// through Current() from tasks on the logic thread.
#ifndef NEROVA_TESTS_MESSAGE_SEND_SEND_ROAD_MODULE_H_
#define NEROVA_TESTS_MESSAGE_SEND_SEND_ROAD_MODULE_H_

#include <memory>
#include <string>

#include "core/engine/module/engine_module_factory.h"
#include "core/engine/module/message_module.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/message/send/message_sender.h"
#include "core/message/store/message_storage.h"

class SendRoadModule : public MessageModule {
 public:
  SendRoadModule();
  ~SendRoadModule() override;

  // The module of the process-wide engine (null before it is built).
  static SendRoadModule* Current();
  // Installs a factory that gives the engine this module.
  static void InstallFactory();

  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) override;
  void SetConversationProvider(ConversationProvider* provider) override;
  void Init() override;
  void Uninit() override;
  void SendMessageWithProgress(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                               OwnedMessageCallback callback) override;
  void CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback) override;
  void InsertLocalMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;

  MessageSender* sender() { return &sender_; }
  MessageStorage* storage() { return storage_.get(); }
  RepeatMessageChecker* checker() { return checker_.get(); }

 private:
  std::shared_ptr<MessageStorage> storage_;
  std::shared_ptr<RepeatMessageChecker> checker_;
  MessageSender sender_;
};

#endif  // NEROVA_TESTS_MESSAGE_SEND_SEND_ROAD_MODULE_H_
