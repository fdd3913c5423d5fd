// The observer proxy: weak lists of app observers, fan-out, and the bus
// events it makes of connection events and pushes.
#include "core/engine/observer/im_observer_proxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/engine/recording_observers.h"
#include "testing/support/null_group_observer.h"

namespace engine_test {
namespace {

// Records the order in which connection observers were called.
class OrderedConnectionObserver : public ConnectionRecorder {
 public:
  OrderedConnectionObserver(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}
  void OnConnecting() override { calls_->push_back(name_); }

 private:
  std::vector<std::string>* const calls_;
  const std::string name_;
};

class GroupNoticeObserver : public nerova::testing::NullGroupObserver {
 public:
  void OnApplicationProcessed(const std::string&, const im::GroupMemberInfo&, uint32_t& result,
                              const std::string&) override {
    result = 99;
  }
  void OnGroupMessageNotice(std::unique_ptr<im::Message> message) override { received.push_back(std::move(message)); }

  std::vector<std::unique_ptr<im::Message>> received;
};

TEST(ObserverProxyTest, ObserversAreHeldWeaklyOncePerObjectAndADestroyedOneIsNeverCalled) {
  IMObserverProxy proxy;
  std::vector<std::string> calls;
  auto a = std::make_shared<OrderedConnectionObserver>(&calls, "a");
  auto b = std::make_shared<OrderedConnectionObserver>(&calls, "b");
  auto gone = std::make_shared<OrderedConnectionObserver>(&calls, "gone");
  proxy.AddConnectionObserver(a);
  proxy.AddConnectionObserver(b);
  proxy.AddConnectionObserver(gone);
  // Registering |a| again leaves one entry, moved to the end.
  proxy.AddConnectionObserver(a);
  EXPECT_EQ(proxy.ConnectionObserverCountForTesting(), 3u);

  // Destroyed while registered: its weak entry stays until the next add,
  // and it is never called.
  gone.reset();
  proxy.OnConnecting();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));

  // An observer already gone is not added, and changes nothing else.
  std::weak_ptr<im::IMConnectionObserver> expired;
  {
    auto temporary = std::make_shared<ConnectionRecorder>();
    expired = temporary;
  }
  proxy.AddConnectionObserver(expired);
  EXPECT_EQ(proxy.ConnectionObserverCountForTesting(), 3u);
  // The next real add drops the dead entry.
  proxy.AddConnectionObserver(b);
  EXPECT_EQ(proxy.ConnectionObserverCountForTesting(), 2u);
}

TEST(ObserverProxyTest, ConnectionEventsAndPushesBecomeBusEvents) {
  IMObserverProxy proxy;
  auto observer = std::make_shared<ConnectionRecorder>();
  proxy.AddConnectionObserver(observer);
  std::vector<bool> network;
  std::vector<std::string> pushes;
  const int owner = 0;
  NotifyCenter* bus = NotifyCenter::GetInstance();
  bus->Register(10001, &owner, base::BindRepeating([](std::vector<bool>* out, bool up) { out->push_back(up); },
                                                   &network));
  bus->Register(10002, &owner,
                base::BindRepeating([](std::vector<std::string>* out, const std::string& command,
                                       const im::basic::NQCopyOnWriteBuffer&) { out->push_back(command); },
                                    &pushes));

  proxy.OnConnecting();
  proxy.OnConnectSuccess();
  proxy.OnConnectFailed(-1, "failed");
  proxy.OnConnectionClosed();
  proxy.OnReceivePush("im_open_push.msg_push", im::basic::NQCopyOnWriteBuffer());
  bus->Unregister(10001, &owner);
  bus->Unregister(10002, &owner);

  // Only a connect attempt and a success are network events; a push goes
  // to the bus, never to an app observer.
  EXPECT_EQ(network, (std::vector<bool>{false, true}));
  EXPECT_EQ(pushes, std::vector<std::string>{"im_open_push.msg_push"});
  EXPECT_EQ(observer->connecting.load(), 1);
  EXPECT_EQ(observer->success.load(), 1);
  EXPECT_EQ(observer->failed.load(), 1);
  EXPECT_EQ(observer->closed.load(), 1);
}

TEST(ObserverProxyTest, EachGroupObserverGetsItsOwnCopyOfAMessageAndOfAResult) {
  IMObserverProxy proxy;
  auto first = std::make_shared<GroupNoticeObserver>();
  auto second = std::make_shared<GroupNoticeObserver>();
  proxy.AddGroupObserver(first);
  proxy.AddGroupObserver(second);
  auto message = std::make_unique<im::Message>();
  im::Message* original = message.get();
  proxy.OnGroupMessageNotice(std::move(message));
  ASSERT_EQ(first->received.size(), 1u);
  ASSERT_EQ(second->received.size(), 1u);
  EXPECT_NE(first->received[0].get(), second->received[0].get());
  EXPECT_NE(first->received[0].get(), original);

  uint32_t result = 1;
  proxy.OnApplicationProcessed("g", im::GroupMemberInfo(), result, "");
  EXPECT_EQ(result, 1u);
}

}  // namespace
}  // namespace engine_test
