// The engine's provider interfaces: what reaches the owning module and what
// an empty argument gets. Called on the logic thread, as modules call them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "platform/base/bind.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

using Strings = std::vector<std::string>;

TEST(ProviderTest, EmptyArgumentsAreDroppedOrRefusedAndTheRestReachTheModule) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  Journal* journal = shared->journal();
  Strings answers;
  auto note = [&answers](const std::string& what) { answers.push_back(what); };
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    journal->Clear();
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"a", "b"};
    auto user_answer = [&](const std::string& what) {
      return base::BindOnce([](decltype(note)* note, std::string what, int32_t code, const std::string&,
                               const BriefUserInfoMap&) { (*note)(what + ":" + std::to_string(code)); },
                            &note, what);
    };
    // Dropped: empty lists, empty callbacks, a key without an ID.
    engine->GetUsersBriefInfo(none, false, user_answer("users of none"));
    engine->GetUsersBriefInfo(two, false, BriefUserInfoCallback());
    engine->FetchUsersBriefInfo(none, user_answer("fetch of none"));
    EXPECT_TRUE(engine->GetCachedUsersBriefInfo(none).empty());
    engine->GetBriefGroupInfo({}, BriefGroupInfoCallback());
    engine->GetBriefGroupMemberInfo("", two, GroupMemberInfoCallback());
    engine->GetBriefGroupMemberInfo("g", none, GroupMemberInfoCallback());
    engine->GetConversation(im::ConversationKey(1, ""),
                            7, base::BindOnce([](decltype(note)* note, int32_t, const std::string&,
                                                 std::unique_ptr<im::Conversation>) { (*note)("conversation"); },
                                              &note));
    engine->GetConversationListByKeys({}, ConversationListCallback());
    // Refused at once with 6017.
    engine->GetC2CLastMessage("", base::BindOnce(
                                      [](decltype(note)* note, int32_t code, const std::string& message,
                                         std::shared_ptr<im::Message> result) {
                                        (*note)(std::to_string(code) + " " + message + (result ? " message" : ""));
                                      },
                                      &note));
    engine->GetGroupLastMessage("", base::BindOnce(
                                        [](decltype(note)* note, int32_t code, const std::string& message,
                                           std::shared_ptr<im::Message>) {
                                          (*note)(std::to_string(code) + " " + message);
                                        },
                                        &note));
    engine->GetLocalMessageList({}, base::BindOnce(
                                        [](decltype(note)* note, int32_t code, const std::string& message,
                                           std::vector<std::shared_ptr<im::Message>> list) {
                                          (*note)(std::to_string(code) + " " + message + " " +
                                                  std::to_string(list.size()));
                                        },
                                        &note));
    EXPECT_EQ(journal->Steps(), Strings{});

    // Forwarded.
    engine->GetUsersBriefInfo(two, true, user_answer("users"));
    EXPECT_EQ(engine->GetCachedUsersBriefInfo(two).size(), 0u);
    engine->GetBriefGroupMemberInfo("g", two, GroupMemberInfoCallback());
    engine->GetConversation(im::ConversationKey(2, "g"), 3, ConversationCallback(base::BindOnce(
                                                                [](int32_t, const std::string&,
                                                                   std::unique_ptr<im::Conversation>) {})));
    engine->GetConversationListByKeys({im::ConversationKey(2, "g")},
                                      base::BindOnce([](int32_t, const std::string&,
                                                        std::vector<std::unique_ptr<im::Conversation>>) {}));
    const ReceiveMessageOptionMap options = engine->GetCachedReceiveMessageOptions({"never seen"});
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options.at("never seen"), im::kMessageReceiveOptionAutoReceive);
  }));
  EXPECT_EQ(answers, (Strings{"6017 user_id is empty", "6017 group_id is empty", "6017 message_key_list is empty 0",
                              "users:0"}));
  // A member query without a callback is still forwarded; the list query
  // always asks for every detail (7).
  EXPECT_EQ(journal->Steps(),
            (Strings{"relationship.GetUsersBriefInfo|2|friend", "relationship.GetCachedUsersBriefInfo",
                     "group.GetBriefGroupMemberInfo|g|no callback", "conversation.GetConversationInfo|g|3",
                     "conversation.GetConversationInfoList(7)"}));
}

}  // namespace
}  // namespace engine_test
