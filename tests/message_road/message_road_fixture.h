// The message road through the real engine, its real message center and the
// local test service: a fixture that starts the service (login, ID, message
// and push sides), makes the engine with a recording message center, and
// logs users in; and an app-side observer that records what reaches it.
// The engine is process-wide: every test of this binary runs in a process of
// its own (one client per process).
#ifndef NEROVA_TESTS_MESSAGE_ROAD_MESSAGE_ROAD_FIXTURE_H_
#define NEROVA_TESTS_MESSAGE_ROAD_MESSAGE_ROAD_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/message/road/message_center.h"
#include "platform/base/bind.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/null_conversation_observer.h"
#include "testing/support/temp_dir.h"

namespace road_test {

using Waiter = nerova::testing::EngineWaiter;
inline Waiter& Waiters() { return nerova::testing::EngineWaiters(); }

// The app's observers: every new message (by unique ID and text) and every
// end of the synchronisation after login.
class AppRecorder : public im::IMMessageObserver, public nerova::testing::NullConversationObserver {
 public:
  struct Received {
    std::string id;
    std::string receiver;
    std::string group_id;
    std::string text;
    uint64_t sequence = 0;
  };

  void OnReceiveNewMessages(const MessageList& messages) override;
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) override;
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) override;
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) override;
  void OnReceiveMessageModified(const im::Message& message) override;
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}

  void OnSyncServerFinish(int32_t& code, const std::string&) override;

  std::vector<Received> received() const;
  size_t received_count() const;
  int sync_finishes() const { return sync_finishes_.load(); }
  // Every revoke event's entries, in arrival order (message unique ID, revoker
  // user ID), and how many events arrived.
  std::vector<std::pair<std::string, std::string>> revoked() const;
  int revoke_events() const { return revoke_events_.load(); }
  // Every receipt event's entries, in arrival order, and how many events
  // of each kind arrived.
  std::vector<im::C2CMessageReceiptInfo> c2c_receipts() const;
  std::vector<im::GroupMessageReceiptInfo> group_receipts() const;
  int receipt_events() const { return receipt_events_.load(); }
  // Every modified message reported, in arrival order (unique ID, first
  // text element's content).
  std::vector<std::pair<std::string, std::string>> modified() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  std::atomic<int> sync_finishes_{0};
  std::vector<std::pair<std::string, std::string>> revoked_;
  std::atomic<int> revoke_events_{0};
  std::vector<im::C2CMessageReceiptInfo> c2c_receipts_;
  std::vector<im::GroupMessageReceiptInfo> group_receipts_;
  std::atomic<int> receipt_events_{0};
  std::vector<std::pair<std::string, std::string>> modified_;
};

// What the engine's conversation module answers for one conversation: by
// default nothing (as the stand-in does); once Set, every conversation with
// these read positions. Safe from any thread.
struct TestConversations {
  static void Set(uint64_t c2c_read_time, uint64_t c2c_receipt_time, uint64_t group_read_sequence);
  static void Clear();
};

// The message center the engine makes, recording the answers of the full
// C2C// synchronisation, and counting the messages the synchroniser hands over.
class RecordingMessageCenter : public MessageCenter {
 public:
  void SynchronizeC2CMessage(C2CUnreadInfoCallback callback) override;
  std::vector<int32_t> full_sync_codes() const;

  void OnSynchronizeC2CMessage(const std::vector<std::shared_ptr<im::Message>>& messages,
                               base::OnceCallback<void(bool all_stored)> stored) override;
  // Messages handed over by the C2C synchroniser so far (logic thread).
  size_t sync_handed_over() const { return sync_handed_over_; }
  // Runs on the logic thread when the synchroniser first hands over
  // messages, before they are dispatched.
  void SetFirstHandOverHook(base::OnceClosure hook) { first_hand_over_ = std::move(hook); }
  // Runs on the logic thread when the next full synchronisation answers,
  // before the engine hears it.
  void SetFullSyncAnsweredHook(base::OnceClosure hook) { full_sync_answered_ = std::move(hook); }

  void OnReceiveRevokedMessages(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) override;
  // Runs on the logic thread with each revoke report as it leaves the
  // message center for the app, before the app's observer hears it.
  using RevokeReportHook = base::RepeatingCallback<void(const std::map<im::MessageKey, MessageRevokerInfo>&)>;
  void SetRevokeReportHook(RevokeReportHook hook) { revoke_report_ = std::move(hook); }

 private:
  mutable std::mutex mutex_;
  std::vector<int32_t> codes_;
  size_t sync_handed_over_ = 0;
  base::OnceClosure first_hand_over_;
  base::OnceClosure full_sync_answered_;
  RevokeReportHook revoke_report_;
};

class MessageRoadTest : public ::testing::Test {
 protected:

  void SetUp() override;
  void TearDown() override;

  // Logs |user_id| in and waits for the end of the synchronisation after
  // login.
  void Login(const std::string& user_id);
  void Logout();
  // Runs |fn| on the logic thread and waits for it.
  void OnLogicThread(std::function<void()> fn);

  // A C2C text message from |from| to |to| at server time |time|.
  nerova::testing::TestMessage C2CText(const std::string& from, const std::string& to, uint32_t time,
                                       const std::string& text) const;
  nerova::testing::TestMessage GroupText(const std::string& from, const std::string& group_id, uint32_t time,
                                         const std::string& text) const;
  // Stores |message| through the message centre, as an import does, and
  // waits for the answer: its code, -1 when none came.
  int32_t InsertLocal(std::unique_ptr<im::Message> message);
  // Stored messages of the C2C conversation with |peer| (or the group).
  size_t StoredC2CCount(const std::string& peer);
  size_t StoredGroupCount(const std::string& group_id);

  std::unique_ptr<nerova::testing::TestService> service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  nerova::testing::TempDir dir_;
  im::IMEngine* engine_ = nullptr;
  std::shared_ptr<AppRecorder> app_;
  RecordingMessageCenter* center_ = nullptr;
  // The login time base: messages of the tests are timed around it.
  uint32_t now_ = 0;
};

}  // namespace road_test

#endif  // NEROVA_TESTS_MESSAGE_ROAD_MESSAGE_ROAD_FIXTURE_H_
