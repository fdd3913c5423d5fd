/*
 * Checks the notification bus: callbacks are registered under a numeric id with an owner pointer,
 * and a post runs those of its id in registration order. The owner's address is the key for
 * removal, so the tests use addresses of plain ints. Several tests change the observer list from
 * inside a running callback, where the walk must skip removed entries, reach added ones and
 * survive a nested post. Callbacks mostly append to a shared vector, so one comparison checks both
 * who was called and in what order.
 */
#include "core/storage/notify/notify_center.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/bind.h"

namespace {

// Each test uses its own bus; the process-wide one is checked apart.
class NotifyCenterTest : public ::testing::Test {
 protected:
  // Registers an observer for |id| that appends |name| to calls_.
  void Listen(int32_t id, const void* owner, std::string name) {
    // The callback takes one bool, so posts meant to reach it must pass exactly a bool.
    bus_.Register(id, owner, base::BindRepeating([this, name](bool) { calls_.push_back(name); }));
  }

  NotifyCenter bus_;
  std::vector<std::string> calls_;
  int a_ = 0, b_ = 0, c_ = 0;  // owner identities
};

TEST_F(NotifyCenterTest, CallsInRegistrationOrderWithTheArguments) {
  std::vector<std::string> seen;
  bus_.Register(10002, &a_,
                base::BindRepeating([&](const std::string& command, const std::string& body) {
                  seen.push_back("a:" + command + "/" + body);
                }));
  // Takes its strings by value where the first observer takes const references; one post must
  // reach both forms.
  bus_.Register(10002, &b_, base::BindRepeating([&](std::string command, std::string body) {
                  seen.push_back("b:" + command + "/" + body);
                }));
  bus_.Post(10002, std::string("im_open_push.msg_push"), std::string("\x01\x02", 2));
  EXPECT_EQ(seen, (std::vector<std::string>{"a:im_open_push.msg_push/\x01\x02", "b:im_open_push.msg_push/\x01\x02"}));

  int updates = 0;
  bus_.Register(10023, &a_, base::BindRepeating([&] { ++updates; }));
  bus_.Post(10023);
  EXPECT_EQ(updates, 1);
}

// Neither a post nor an unregistration for an unknown id may leave an empty list behind.
TEST_F(NotifyCenterTest, PostWithoutObserversCreatesNoList) {
  bus_.Post(10001, true);
  EXPECT_FALSE(bus_.HasList(10001));
  bus_.Unregister(10001, &a_);
  EXPECT_FALSE(bus_.HasList(10001));
}

// Registering the same owner twice adds a second entry instead of replacing the first, so "a1" and
// "a2" both run.
TEST_F(NotifyCenterTest, DuplicateRegistrationAndScopedUnregistration) {
  Listen(10001, &a_, "a1");
  Listen(10001, &a_, "a2");
  Listen(10001, &b_, "b");
  Listen(10029, &a_, "a-other");
  bus_.Post(10001, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a1", "a2", "b"}));

  calls_.clear();
  bus_.Unregister(10001, &a_);  // both of a's, only for this id
  bus_.Unregister(10001, &c_);  // unknown owner: nothing
  bus_.Post(10001, false);
  bus_.Post(10029, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"b", "a-other"}));
  EXPECT_EQ(bus_.ObserverCount(10001), 1u);
  EXPECT_TRUE(bus_.HasList(10001));
}

// The first observer removes the second while the walk stands before it. "b" must not run, and "c"
// must not be passed over because the list changed.
TEST_F(NotifyCenterTest, RemovalDuringPostSkipsTheRemoved) {
  bus_.Register(10001, &a_, base::BindRepeating([this](bool) {
                  calls_.push_back("a");
                  bus_.Unregister(10001, &b_);
                }));
  Listen(10001, &b_, "b");
  Listen(10001, &c_, "c");
  bus_.Post(10001, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(bus_.ObserverCount(10001), 2u);
}

TEST_F(NotifyCenterTest, SelfRemovalDuringPostIsSafe) {
  // The running callback's own state must outlive its call (ASan checks).
  std::string owned = "kept alive until the walk ends";
  bus_.Register(10001, &a_, base::BindRepeating([this, owned](bool) {
                  bus_.Unregister(10001, &a_);
                  // Reads the captured string after the registration holding it was removed. The
                  // first post gives the string and "b", the second only "b".
                  calls_.push_back(owned);
                }));
  Listen(10001, &b_, "b");
  bus_.Post(10001, true);
  bus_.Post(10001, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{owned, "b", "b"}));
}

TEST_F(NotifyCenterTest, RegistrationDuringPostIsCalledInThatPost) {
  bus_.Register(10001, &a_, base::BindRepeating([this](bool) {
                  calls_.push_back("a");
                  // The size is 1 only during the first call, so "new" is added once. It joins the
                  // end of the list being walked, hence "a", "b", "new".
                  if (calls_.size() == 1) Listen(10001, &c_, "new");
                  // With one call recorded this registers id 10100, adding another id's list while
                  // the walk over 10001 is under way.
                  Listen(10099 + static_cast<int>(calls_.size()), &c_, "other id");  // may rehash
                }));
  Listen(10001, &b_, "b");
  bus_.Post(10001, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"a", "b", "new"}));
}

// The outer call removes "b" and posts again; the inner call sees false and stops the recursion.
// "b" is gone for the inner walk and for the rest of the outer one.
TEST_F(NotifyCenterTest, NestedPostOfTheSameId) {
  int depth = 0;
  bus_.Register(10001, &a_, base::BindRepeating([&](bool first) {
                  calls_.push_back(first ? "outer" : "inner");
                  if (first) {
                    ++depth;
                    bus_.Unregister(10001, &b_);
                    bus_.Post(10001, false);
                    --depth;
                  }
                }));
  Listen(10001, &b_, "b");
  bus_.Post(10001, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(bus_.ObserverCount(10001), 1u);
}

// Counts copies in a static, since the copies themselves are out of the test's reach. Declaring
// the copy constructor also suppresses the move constructor, so a move would be counted too.
struct Counted {
  Counted() = default;
  Counted(const Counted&) { ++copies; }
  static inline int copies = 0;
};

TEST_F(NotifyCenterTest, ArgumentsPassByReferenceAndWrongListsAreSkipped) {
  int calls = 0;
  bus_.Register(10014, &a_, base::BindRepeating([&](const Counted&, bool) { ++calls; }));
  bus_.Register(10014, &b_, base::BindRepeating([&](const Counted&, bool) { ++calls; }));
  // Its parameter list differs from the posted (Counted, bool), so the bus must pass it over
  // without converting arguments or stopping the walk.
  bus_.Register(10014, &c_, base::BindRepeating([&](int) { ADD_FAILURE() << "called with the wrong list"; }));
  bus_.Register(10014, &c_, base::RepeatingCallback<void(const Counted&, bool)>());  // empty: skipped
  Counted counted;
  Counted::copies = 0;
  bus_.Post(10014, counted, true);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Counted::copies, 0);
}

TEST_F(NotifyCenterTest, RunsOnThePostingThreadBeforePostReturns) {
  std::thread::id ran_on;
  bus_.Register(10001, &a_, base::BindRepeating([&](bool) { ran_on = std::this_thread::get_id(); }));
  std::thread::id poster;
  std::thread thread([&] {
    poster = std::this_thread::get_id();
    bus_.Post(10001, true);
    // Checked on the posting thread right after Post, so a callback queued for later would fail
    // here.
    EXPECT_EQ(ran_on, poster);  // already ran
  });
  thread.join();
  EXPECT_EQ(ran_on, poster);
}

TEST(NotifyCenterInstanceTest, OneProcessWideBus) {
  NotifyCenter* bus = NotifyCenter::GetInstance();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus, NotifyCenter::GetInstance());
  int owner = 0, calls = 0;
  bus->Register(10023, &owner, base::BindRepeating([&] { ++calls; }));
  NotifyCenter::GetInstance()->Post(10023);
  // The shared bus outlives this test while |owner| and |calls| are locals, so the observer must
  // go before they do. The post after it leaves the count at 1.
  bus->Unregister(10023, &owner);
  NotifyCenter::GetInstance()->Post(10023);
  EXPECT_EQ(calls, 1);
}

}  // namespace
