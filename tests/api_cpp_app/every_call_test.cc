// Every asynchronous method of the managers answers exactly once, never
// inside the call, on the main queue, whatever state the library is in:
// 6013 "not initialized" in a process that never called InitSDK and after
// UnInitSDK (Logout: success), and after InitSDK, before a login, 6014 "not
// login" or what the module that serves a call needing no login answers.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/api_cpp_app/app_every_call.h"
#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// How long a process that never called InitSDK gets for all its answers.
constexpr std::chrono::seconds kEveryCallDeadline{90};

using EveryCallTest = AppTest;

// Makes every call of the table; each answers once, on the main queue, with
// |expected| of its row.
void ExpectEveryCallAnswers(const std::function<int(const EveryCall&)>& expected) {
  const std::vector<EveryCall> table = EveryCallTable();
  std::vector<std::shared_ptr<const ReportLog>> answers;
  {
    MainQueueHold hold;  // only an answer given inside a call shows meanwhile
    for (const EveryCall& call : table) {
      answers.push_back(call.call());
      EXPECT_EQ(answers.back()->calls(), 0) << call.name << " answered inside the call";
    }
  }
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& answer : answers) {
      if (answer->calls() == 0) return false;
    }
    return true;
  }));
  ASSERT_TRUE(DrainMainQueue());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_EQ(answers[i]->calls(), 1);
    if (expected(table[i]) == kSomeFailure) {
      EXPECT_NE(answers[i]->code(), 0);
    } else {
      EXPECT_EQ(answers[i]->code(), expected(table[i])) << answers[i]->desc();
    }
    EXPECT_TRUE(answers[i]->all_on_main_queue());
  }
}

TEST_F(EveryCallTest, BeforeInitSDKEachAnswers6013OnceOnTheMainQueue) {
  // A process of its own: nothing has started the library there.
  nerova::testing::ChildProcess fresh;
  ASSERT_TRUE(fresh.Start(NEROVA_APP_TEST_PATH, {"--every-call"}, {"HOME=" + dir_.path()}));
  ASSERT_TRUE(fresh.WaitForLine(std::regex("^done$"), kEveryCallDeadline));
  for (const EveryCall& call : EveryCallTable()) {
    SCOPED_TRACE(call.name);
    const std::optional<std::string> line = fresh.WaitForLine("^call " + call.name + " ", std::chrono::seconds(1));
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "call " + call.name + " calls=1 code=" + std::to_string(NotInitializedAnswer(call)) +
                         " main_queue=1");
  }
  EXPECT_EQ(fresh.WaitForExit(kPeerDeadline), std::optional<int>(0));
}

TEST_F(EveryCallTest, AfterUnInitSDKEachAnswers6013OnceOnTheMainQueue) {
  ASSERT_TRUE(Init());
  manager_->UnInitSDK();
  ExpectEveryCallAnswers(NotInitializedAnswer);
}

TEST_F(EveryCallTest, BeforeLoginEachAnswersItsRefusalOnceOnTheMainQueue) {
  // Right after InitSDK returns: the initialisation may still run.
  ASSERT_TRUE(Init());
  ExpectEveryCallAnswers([](const EveryCall& call) { return call.before_login; });
}

}  // namespace
}  // namespace app_test
