// Road tests of the server's conversation notices: a recorder that also
// keeps the conversation-group reports and the order data, and pushing a
// notice (a C2C message of sub-type 55 whose body carries the system
// content written by hand) to the logged-in user.
#ifndef NEROVA_TESTS_CONVERSATION_ROAD_CONVERSATION_NOTICE_FIXTURE_H_
#define NEROVA_TESTS_CONVERSATION_ROAD_CONVERSATION_NOTICE_FIXTURE_H_

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/conversation_road/conversation_road_fixture.h"
#include "tests/conversation_road/hand_wire.h"

namespace conversation_road {

class NoticeRecorder : public ConversationRecorder {
 public:
  void OnConversationGroupCreated(const std::string& name, const ConversationList& list) override {
    Record("created " + name + Keys(list));
  }
  void OnConversationGroupDeleted(const std::string& name) override { Record("deleted " + name); }
  void OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) override {
    Record("renamed " + old_name + ">" + new_name);
  }
  void OnConversationsAddedToGroup(const std::string& name, const ConversationList& list) override {
    Record("added " + name + Keys(list));
  }
  void OnConversationsDeletedFromGroup(const std::string& name, const ConversationList& list) override {
    Record("removed " + name + Keys(list));
  }
  void OnExperimentalNotify(const std::string& data) override { Record("order " + data); }
  // Totals of filters that name a conversation group: "total <name> <count>".
  void OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) override {
    if (filter != nullptr && !filter->conversation_group_name.empty()) {
      Record("total " + filter->conversation_group_name + " " + std::to_string(count));
    }
    ConversationRecorder::OnTotalUnreadMessageCountChanged(filter, count);
  }

  std::vector<std::string> group_events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  static std::string Keys(const ConversationList& list) {
    std::string keys;
    for (const auto& conversation : list) keys += " " + conversation->GetConversationKey().ToString();
    return keys;
  }
  void Record(std::string event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    Waiters().Changed();
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class ConversationNoticeTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    recorder_ = std::make_shared<NoticeRecorder>();
    app_ = recorder_;
    engine_->SetConversationObserver(app_);
  }

  uint64_t TinyID(const std::string& user_id) const { return service_->users().FindByUserId(user_id)->tiny_id; }

  // Pushes a conversation notice with |content| (the system content: field
  // 1 the kind, then the kind's field) to |user_id|.
  void PushNotice(const std::string& user_id, const std::string& content) {
    nerova::testing::TestMessage notice = C2CText(user_id, user_id, now_ + ++notices_, "");
    notice.sub_type = 55;
    notice.body = hand::Len(2, content);
    pushes_->PushNotify(user_id, notice);
  }

  // Looks again (each look a round trip through the logic thread) until
  // |done| holds or ten seconds pass.
  bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

  std::shared_ptr<NoticeRecorder> recorder_;
  uint32_t notices_ = 0;
};

}  // namespace conversation_road

#endif  // NEROVA_TESTS_CONVERSATION_ROAD_CONVERSATION_NOTICE_FIXTURE_H_
