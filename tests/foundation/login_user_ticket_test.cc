/*
 * Checks the defaults of a reference-counted ticket, what Clear resets, that copies do not share
 * the count, and counting from several threads. A new ticket starts at a count of zero and the
 * Release that returns it to zero deletes it, so a test that never calls AddRef has to delete its
 * ticket itself.
 */
#include "core/foundation/ticket/login_user_ticket.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The caller owns the result, whose count is zero. Type 5 differs from the default of 2, so a
// reset by Clear is visible.
LoginUserTicket* MakeFilled() {
  auto* t = new LoginUserTicket();
  t->sdk_app_id = 1400000001;
  t->user_sig = "sig";
  t->user_id = "alice";
  t->tiny_id = 144115200000000001ull;
  t->encrypt_type = 5;
  t->a2 = "a2-ticket";
  t->d2 = "d2-ticket";
  t->d2_key = std::string(16, 'k');
  return t;
}

TEST(LoginUserTicketTest, DefaultsAndClearKeepsAppId) {
  LoginUserTicket fresh;
  EXPECT_EQ(fresh.sdk_app_id, 0u);
  EXPECT_EQ(fresh.tiny_id, 0u);
  EXPECT_EQ(fresh.encrypt_type, 2u);
  EXPECT_TRUE(fresh.user_id.empty() && fresh.a2.empty() && fresh.d2_key.empty());

  LoginUserTicket* t = MakeFilled();
  t->Clear();
  EXPECT_EQ(t->sdk_app_id, 1400000001u);
  EXPECT_EQ(t->encrypt_type, 2u);
  EXPECT_EQ(t->tiny_id, 0u);
  EXPECT_TRUE(t->user_sig.empty() && t->user_id.empty() && t->a2.empty() && t->d2.empty() && t->d2_key.empty());
  t->Clear();  // twice is harmless
  delete t;
}

TEST(LoginUserTicketTest, CopyIsIndependentAndStartsUnreferenced) {
  LoginUserTicket* source = MakeFilled();
  source->AddRef();
  source->AddRef();
  auto* copy = new LoginUserTicket(*source);
  EXPECT_FALSE(copy->HasOneRef());  // count 0, not the source's 2
  copy->AddRef();
  EXPECT_TRUE(copy->HasOneRef());

  source->Clear();
  EXPECT_EQ(copy->user_id, "alice");
  EXPECT_EQ(copy->d2_key, std::string(16, 'k'));
  EXPECT_EQ(copy->encrypt_type, 5u);
  EXPECT_EQ(copy->tiny_id, 144115200000000001ull);

  // Assignment copies fields and keeps this ticket's count.
  *source = *copy;
  EXPECT_EQ(source->a2, "a2-ticket");
  // The source still holds its two references; had the copy's count of 1 come along, this would be
  // true.
  EXPECT_FALSE(source->HasOneRef());
  *source = *source;
  EXPECT_EQ(source->a2, "a2-ticket");
  source->Release();
  EXPECT_TRUE(source->HasOneRef());
  source->Release();  // deletes
  copy->Release();    // deletes
}

TEST(LoginUserTicketTest, ReferencesFromManyThreads) {
  LoginUserTicket* t = MakeFilled();
  // This reference keeps the pairs below from reaching zero and deleting the ticket while other
  // threads use it.
  t->AddRef();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([t] {
      for (int j = 0; j < 10000; ++j) {
        t->AddRef();
        t->Release();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_TRUE(t->HasOneRef());
  t->Release();  // ASan reports a leak or a double free if the count drifted
}

}  // namespace
