/*
 * Checks that the store keeps numbers and texts under the same keys apart, with 0 and "" for unset
 * keys, and that GetInstance gives one shared store.
 */
#include "core/foundation/runtime/runtime_info_store.h"

#include <gtest/gtest.h>

namespace {

TEST(RuntimeInfoStoreTest, NumbersAndTextsAreSeparateAndLastWriteWins) {
  RuntimeInfoStore store;
  EXPECT_EQ(store.GetNumber(1010), 0u);
  EXPECT_EQ(store.GetString(1003), "");
  store.SetNumber(1004, 8080);
  store.SetNumber(1004, 443);
  store.SetString(1003, "10.0.0.1");
  store.SetString(1003, "127.0.0.1");
  EXPECT_EQ(store.GetNumber(1004), 443u);
  EXPECT_EQ(store.GetString(1003), "127.0.0.1");
  EXPECT_EQ(store.GetString(1004), "");  // set as a number only
  EXPECT_EQ(store.GetNumber(1003), 0u);  // set as a text only
  store.SetNumber(2004, UINT64_MAX);
  EXPECT_EQ(store.GetNumber(2004), UINT64_MAX);
  store.Clear();
  EXPECT_EQ(store.GetNumber(1004), 0u);
  EXPECT_EQ(store.GetString(1003), "");
}

TEST(RuntimeInfoStoreTest, OneProcessWideInstance) {
  auto a = RuntimeInfoStore::GetInstance();
  auto b = RuntimeInfoStore::GetInstance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  a->SetString(3001, "busy");
  EXPECT_EQ(b->GetString(3001), "busy");
  // The shared store outlives the test, so it is emptied here; otherwise "busy" would still be set
  // for later tests in the process.
  a->Clear();
}

}  // namespace
