#include "platform/base/bind.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/weak_ptr.h"

namespace base {
namespace {

int Add(int a, int b) { return a + b; }

class Counter {
 public:
  void Increment(int by) { value_ += by; }
  int Get() const { return value_; }
  void TakeOwned(std::unique_ptr<int> p) { value_ += *p; }
  WeakPtr<Counter> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  int value_ = 0;
  WeakPtrFactory<Counter> weak_factory_{this};
};

class Shared : public RefCountedThreadSafe<Shared> {
 public:
  explicit Shared(int* destroyed) : destroyed_(destroyed) {}
  int Twice(int x) const { return 2 * x; }

 private:
  friend class RefCountedThreadSafe<Shared>;
  ~Shared() { ++*destroyed_; }
  int* destroyed_;
};

TEST(BindTest, FreeFunctionsLambdasAndPartialApplication) {
  OnceCallback<int(int)> add_two = BindOnce(&Add, 2);
  EXPECT_EQ(std::move(add_two).Run(3), 5);
  EXPECT_TRUE(add_two.is_null());

  RepeatingCallback<int(int, int)> sum = BindRepeating([](int a, int b) { return a + b; });
  EXPECT_EQ(sum.Run(1, 2), 3);
  EXPECT_EQ(sum.Run(4, 5), 9);
  RepeatingCallback<int(int)> copy = BindRepeating(sum, 10);
  EXPECT_EQ(copy.Run(1), 11);

  OnceCallback<int()> bound_again = BindOnce(BindOnce(&Add, 1), 41);
  EXPECT_EQ(std::move(bound_again).Run(), 42);

  OnceCallback<int(int, int)> from_repeating = sum;
  EXPECT_EQ(std::move(from_repeating).Run(2, 2), 4);
  EXPECT_FALSE(sum.is_null());

  OnceClosure null_closure;
  EXPECT_FALSE(null_closure);
  OnceCallback<void(int)> nothing = DoNothing();
  std::move(nothing).Run(1);
}

TEST(BindTest, BoundArgumentsAreMovedIntoOnceCalls) {
  auto owned = std::make_unique<std::string>("abc");
  OnceCallback<size_t()> cb = BindOnce(
      [](std::unique_ptr<std::string> s, std::vector<int> v) { return s->size() + v.size(); },
      std::move(owned), std::vector<int>{1, 2});
  EXPECT_EQ(std::move(cb).Run(), 5u);

  Counter counter;
  BindOnce(&Counter::TakeOwned, Unretained(&counter), std::make_unique<int>(7)).Run();
  EXPECT_EQ(counter.Get(), 7);

  // A repeating callback passes bound arguments as lvalues: they survive.
  std::string seen;
  RepeatingCallback<void()> append =
      BindRepeating([](std::string* out, const std::string& s) { *out += s; }, &seen,
                    std::string("x"));
  append.Run();
  append.Run();
  EXPECT_EQ(seen, "xx");
}

TEST(BindTest, MethodsOnUnretainedRawAndRefCountedReceivers) {
  Counter counter;
  RepeatingCallback<void(int)> inc = BindRepeating(&Counter::Increment, Unretained(&counter));
  inc.Run(2);
  BindOnce(&Counter::Increment, &counter, 3).Run();
  EXPECT_EQ(BindOnce(&Counter::Get, Unretained(&counter)).Run(), 5);

  int destroyed = 0;
  {
    OnceCallback<int()> cb = BindOnce(&Shared::Twice, MakeRefCounted<Shared>(&destroyed), 21);
    EXPECT_EQ(destroyed, 0);  // the callback keeps it alive
    EXPECT_EQ(std::move(cb).Run(), 42);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(BindTest, WeakReceiverDropsTheCallOnceTheTargetIsGone) {
  auto counter = std::make_unique<Counter>();
  RepeatingCallback<void(int)> inc = BindRepeating(&Counter::Increment, counter->GetWeakPtr());
  OnceClosure once = BindOnce(&Counter::Increment, counter->GetWeakPtr(), 10);
  inc.Run(1);
  EXPECT_EQ(counter->Get(), 1);
  EXPECT_FALSE(inc.IsCancelled());

  counter.reset();
  EXPECT_TRUE(inc.IsCancelled());
  EXPECT_TRUE(once.IsCancelled());
  inc.Run(1);             // no crash, no call
  std::move(once).Run();  // likewise
}

}  // namespace
}  // namespace base
