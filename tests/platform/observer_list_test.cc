#include "platform/base/observer_list.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

struct Observer {
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> on_call;
  void OnEvent() {
    log->push_back(name);
    if (on_call) on_call();
  }
};

TEST(ObserverListTest, RegistrationOrderAndDuplicates) {
  std::vector<std::string> log;
  Observer a{"a", &log, {}}, b{"b", &log, {}};
  ObserverList<Observer> list;
  EXPECT_TRUE(list.empty());
  list.AddObserver(&a);
  list.AddObserver(&b);
  list.AddObserver(&a);  // already there
  EXPECT_TRUE(list.HasObserver(&b));
  for (Observer& o : list) o.OnEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  list.RemoveObserver(&a);
  list.RemoveObserver(&a);  // absent: nothing
  EXPECT_FALSE(list.HasObserver(&a));
  log.clear();
  for (Observer& o : list) o.OnEvent();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
}

TEST(ObserverListTest, RemovalAndAdditionDuringAWalk) {
  std::vector<std::string> log;
  ObserverList<Observer> list;
  Observer a{"a", &log, {}}, b{"b", &log, {}}, c{"c", &log, {}}, d{"d", &log, {}};
  // a removes itself and c, and adds d: c is skipped, d is called later in
  // the same walk.
  a.on_call = [&] {
    list.RemoveObserver(&a);
    list.RemoveObserver(&c);
    list.AddObserver(&d);
  };
  list.AddObserver(&a);
  list.AddObserver(&b);
  list.AddObserver(&c);
  for (Observer& o : list) o.OnEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));

  // A nested walk sees the same changes; compaction waits for the outer walk.
  log.clear();
  bool nested = false;
  b.on_call = [&] {
    if (nested) return;
    nested = true;
    list.RemoveObserver(&d);
    for (Observer& o : list) o.OnEvent();
  };
  for (Observer& o : list) o.OnEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "b"}));
  EXPECT_FALSE(list.HasObserver(&d));
  log.clear();
  for (Observer& o : list) o.OnEvent();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace base
