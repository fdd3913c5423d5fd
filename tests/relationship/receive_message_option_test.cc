// ReceiveMessageOption on a bus of its own: pushed option notices and what
// the per-peer options read afterwards.
#include "core/relationship/option/receive_message_option.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/model/notify_element/receive_message_option_element.h"
#include "core/storage/notify/notify_center.h"
#include "testing/support/task_environment.h"

namespace {

std::unique_ptr<im::ReceiveMessageOptionElement> PeerElement(std::set<std::string> user_ids, int32_t option) {
  auto element = std::make_unique<im::ReceiveMessageOptionElement>();
  element->element_type = ReceiveMessageOption::kPeerOptionElement;
  element->user_id_set = std::move(user_ids);
  element->receive_option = option;
  return element;
}

std::unique_ptr<im::ReceiveMessageOptionElement> GlobalElement(int32_t option, uint32_t start, uint32_t end) {
  auto element = std::make_unique<im::ReceiveMessageOptionElement>();
  element->element_type = ReceiveMessageOption::kAllOptionElement;
  element->receive_option = option;
  element->start_time = start;
  element->end_time = end;
  return element;
}

// Records the global option changes; nothing else is expected here.
class GlobalOptionObserver : public im::IMRelationshipObserver {
 public:
  void OnSelfInfoUpdated(const im::UserInfo&) override {}
  void OnFriendInfoChanged(const std::vector<im::FriendInfo>&) override {}
  void OnFriendListAdded(const std::vector<im::FriendInfo>&) override {}
  void OnFriendListDeleted(const std::vector<std::string>&) override {}
  void OnBlackListAdded(const std::vector<im::FriendInfo>&) override {}
  void OnBlackListDeleted(const std::vector<std::string>&) override {}
  void OnFriendApplicationListAdded(const std::vector<im::FriendApplication>&) override {}
  void OnFriendApplicationListDeleted(const std::vector<std::string>&) override {}
  void OnFriendApplicationListRead() override {}
  void OnUserStatusChanged(const std::vector<im::UserStatus>&) override {}
  void OnUserInfoChanged(const std::vector<im::UserInfo>&) override {}
  void OnAllReceiveMessageOptChanged(uint32_t option, uint32_t, uint32_t, uint32_t, uint32_t start_time_stamp,
                                     uint32_t duration) override {
    calls.push_back({option, start_time_stamp, duration});
  }
  struct Call {
    uint32_t option, start, duration;
  };
  std::vector<Call> calls;
};

class ReceiveMessageOptionTest : public ::testing::Test {
 protected:
  ReceiveMessageOptionTest() : options_(&bus_) { options_.SetObserver(observer_); }

  void Push(std::vector<std::unique_ptr<im::MessageBaseElement>> elements) {
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    for (auto& element : elements) message->message_elements.push_back(std::move(element));
    options_.OnReceiveNotifyMessage(1, message);
  }
  im::MessageReceiveOption OptionOf(const std::string& user_id) {
    return options_.GetUserReceiveMessageOption({user_id})[user_id];
  }

  base::test::TaskEnvironment env_;
  NotifyCenter bus_;
  std::shared_ptr<GlobalOptionObserver> observer_ = std::make_shared<GlobalOptionObserver>();
  ReceiveMessageOption options_;
};

// A global option that did not change ends the handling of that element
// only: the per-peer changes the same notice carries still apply.
TEST_F(ReceiveMessageOptionTest, PeerChangesAfterAnUnchangedGlobalOptionStillApply) {
  std::vector<std::unique_ptr<im::MessageBaseElement>> first;
  first.push_back(GlobalElement(im::kMessageReceiveOptionAutoReceive, 0, 0));  // the option held after a reset
  first.push_back(PeerElement({"erin"}, im::kMessageReceiveOptionReceiveWithoutOfflinePush));
  Push(std::move(first));
  EXPECT_EQ(OptionOf("erin"), im::kMessageReceiveOptionReceiveWithoutOfflinePush);
  EXPECT_TRUE(observer_->calls.empty());

  // A changed global option is reported once; the same one again is not,
  // and the peer change after it applies.
  std::vector<std::unique_ptr<im::MessageBaseElement>> second;
  second.push_back(GlobalElement(im::kMessageReceiveOptionReceiveWithoutOfflinePush, 1700000000, 1700003600));
  Push(std::move(second));
  std::vector<std::unique_ptr<im::MessageBaseElement>> third;
  third.push_back(GlobalElement(im::kMessageReceiveOptionReceiveWithoutOfflinePush, 1700000000, 1700003600));
  third.push_back(PeerElement({"erin", "frank"}, im::kMessageReceiveOptionNotReceive));
  Push(std::move(third));
  ASSERT_EQ(observer_->calls.size(), 1u);
  EXPECT_EQ(observer_->calls[0].start, 1700000000u);
  EXPECT_EQ(observer_->calls[0].duration, 3600u);
  EXPECT_EQ(OptionOf("erin"), im::kMessageReceiveOptionNotReceive);
  EXPECT_EQ(OptionOf("frank"), im::kMessageReceiveOptionNotReceive);
}

}  // namespace
