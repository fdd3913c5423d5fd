/*
 * Checks that weak pointers become null when their factory invalidates them or their target dies,
 * and that an empty one is told apart from an invalidated one.
 */
#include "platform/base/weak_ptr.h"

#include <memory>

#include <gtest/gtest.h>

namespace base {
namespace {

struct Base {
  virtual ~Base() = default;
  int value = 1;
};
struct Derived : Base {
  WeakPtrFactory<Derived> factory{this};
};

TEST(WeakPtrTest, InvalidationAndLifetime) {
  auto target = std::make_unique<Derived>();
  // This reference dangles once target is reset, so the factory is not used after that.
  WeakPtrFactory<Derived>& factory = target->factory;
  EXPECT_FALSE(factory.HasWeakPtrs());

  WeakPtr<Derived> weak = factory.GetWeakPtr();
  WeakPtr<Base> as_base = weak;  // upcast keeps the same flag
  EXPECT_TRUE(factory.HasWeakPtrs());
  EXPECT_EQ(as_base->value, 1);

  factory.InvalidateWeakPtrs();
  EXPECT_FALSE(weak);
  EXPECT_EQ(as_base.get(), nullptr);
  EXPECT_TRUE(weak.WasInvalidated());
  // False although weak and as_base still exist: invalidated pointers no longer count.
  EXPECT_FALSE(factory.HasWeakPtrs());

  // New weak pointers work again after an invalidation.
  WeakPtr<Derived> fresh = factory.GetWeakPtr();
  EXPECT_EQ(fresh.get(), target.get());
  target.reset();
  EXPECT_FALSE(fresh);
  EXPECT_FALSE(fresh.MaybeValid());

  WeakPtr<Derived> empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.WasInvalidated());
}

}  // namespace
}  // namespace base
