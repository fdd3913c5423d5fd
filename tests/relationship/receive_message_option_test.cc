// ReceiveMessageOption on a bus of its own: pushed option notices and what
// the per-peer options read afterwards.
#include "core/relationship/option/receive_message_option.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/model/notify_element/receive_message_option_element.h"
#include "core/relationship/option/receive_message_option_codec.h"
#include "core/storage/config/user_config.h"
#include "core/storage/config/user_config_main_database.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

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

// A one-time do-not-disturb period is its time stamps: the same hours on
// another day are another period, reported and held.
TEST_F(ReceiveMessageOptionTest, OneTimePeriodsOnDifferentDaysAreDifferentOptions) {
  for (uint32_t start : {1700000000u, 1700000000u + 86400u}) {
    std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
    elements.push_back(GlobalElement(im::kMessageReceiveOptionReceiveWithoutOfflinePush, start, start + 3600));
    Push(std::move(elements));
  }
  ASSERT_EQ(observer_->calls.size(), 2u);
  EXPECT_EQ(observer_->calls[1].start, 1700000000u + 86400u);
  EXPECT_EQ(observer_->calls[1].duration, 3600u);
}

// The per-peer list kept in the user configuration of a real main database
// in a temporary folder.
class StoredReceiveMessageOptionTest : public ReceiveMessageOptionTest {
 protected:
  StoredReceiveMessageOptionTest() {
    int code = -1;
    database_.Init(dir_.path(), 1400000000, "alice",
                   base::BindOnce([](int* out, int c, const std::string&) { *out = c; }, &code));
    EXPECT_TRUE(env_.RunUntil([&] { return code != -1; }));
    EXPECT_EQ(code, 0);
    UserConfig::GetInstance()->SetDatabase(&user_config_database_);
  }
  ~StoredReceiveMessageOptionTest() override {
    // The process-wide configuration gets back the database it had, which
    // outlives this fixture.
    UserConfig::GetInstance()->SetDatabase(previous_database_);
    bool done = false;
    database_.Uninit(base::BindOnce([](bool* d, int, const std::string&) { *d = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
  }

  // The stored sequence, read behind every write queued before it.
  uint64_t StoredSequence() {
    bool done = false;
    uint64_t sequence = 0;
    UserConfig::GetInstance()->ReadNumberValue(
        ReceiveMessageOption::kSequenceKey,
        base::BindOnce(
            [](bool* d, uint64_t* out, int32_t code, const std::string&, uint64_t value) {
              *out = code == 0 ? value : 0;
              *d = true;
            },
            &done, &sequence));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    return sequence;
  }

  nerova::testing::TempDir dir_;
  Database database_{std::make_shared<DefaultDatabaseEnvironment>()};
  UserConfigMainDatabase user_config_database_{&database_};
  UserConfigDatabase* const previous_database_ = UserConfig::GetInstance()->database();
};

// A list too large to store is stored empty; the stored sequence then no
// longer names it, so the next synchronisation brings the whole list back
// instead of being told nothing changed.
TEST_F(StoredReceiveMessageOptionTest, AListTooLargeToStoreGivesUpTheStoredSequence) {
  UserConfig::GetInstance()->SetNumberValue(ReceiveMessageOption::kSequenceKey, 7);
  Push([] {
    std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
    elements.push_back(PeerElement({"erin"}, im::kMessageReceiveOptionNotReceive));
    return elements;
  }());
  EXPECT_EQ(StoredSequence(), 7u);  // a list that fits keeps its sequence

  std::set<std::string> many;
  for (int i = 0; many.size() * 30 <= ReceiveMessageOptionCodec::kMaxStoredSize; ++i) {
    many.insert("peer-with-a-long-user-id-" + std::to_string(10000 + i));
  }
  Push([&] {
    std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
    elements.push_back(PeerElement(many, im::kMessageReceiveOptionReceiveWithoutOfflinePush));
    return elements;
  }());
  EXPECT_EQ(options_.options().size(), many.size() + 1);  // memory keeps the whole list
  EXPECT_EQ(StoredSequence(), 0u);
}

}  // namespace
