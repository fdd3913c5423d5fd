// The signaling payload as other clients read it: the JSON text written for
// a step (checked against text written by hand from the payload's key
// table), how a payload is read back (including the values of the wrong
// type a peer may send), which messages count as signaling messages, and
// the plain-text exclusion and usage-scene rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine/signaling/signaling_manager.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/text_element.h"

namespace {

// Takes the elements by value because they are owned by unique_ptr and move into the message. An
// empty list gives a message without elements.
std::unique_ptr<im::Message> MessageWith(std::vector<std::unique_ptr<im::MessageBaseElement>> elements) {
  auto message = std::make_unique<im::Message>();
  message->sender_user_id = "alice";
  for (auto& element : elements) message->message_elements.push_back(std::move(element));
  return message;
}

std::unique_ptr<im::MessageBaseElement> Custom(const std::string& data) {
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = data;
  return custom;
}

// Byte order puts capitals before small letters, so inviteID comes before inviteeList, and inviter
// follows both. The text is compared as a whole, so a change in order, escaping or spacing fails
// here.
TEST(SignalingPayloadTest, WritesEveryKeyInByteOrderWithBusinessOneAndWithoutEmptyInvitees) {
  im::SignalingInfo info;
  info.invite_id = "0123abcd";
  info.inviter = "alice";
  info.invitee_list = {"bob", "", "carol"};
  info.data = "call/\"x\"";
  info.action_type = 1;
  info.timeout = 30;
  // The empty invitee between bob and carol is dropped, the slash in the data is escaped like the
  // quotes, and the empty group ID is still written.
  EXPECT_EQ(SignalingManager::EncodeSignalingInfo(info, false),
            "{\"actionType\":1,\"businessID\":1,\"data\":\"call\\/\\\"x\\\"\",\"groupID\":\"\","
            "\"inviteID\":\"0123abcd\",\"inviteeList\":[\"bob\",\"carol\"],\"inviter\":\"alice\","
            "\"onlineUserOnly\":false,\"timeout\":30}");

  info.group_id = "@TGS#g";
  info.invitee_list = {};
  info.data = "{\"businessID\":\"av_call\"}";
  info.action_type = 5;
  info.timeout = 0;
  // The business ID inside the data stays part of an escaped string and does not touch the outer
  // one, which remains the number 1. An empty invitee list is written as [] and not left out.
  EXPECT_EQ(SignalingManager::EncodeSignalingInfo(info, true),
            "{\"actionType\":5,\"businessID\":1,\"data\":\"{\\\"businessID\\\":\\\"av_call\\\"}\","
            "\"groupID\":\"@TGS#g\",\"inviteID\":\"0123abcd\",\"inviteeList\":[],\"inviter\":\"alice\","
            "\"onlineUserOnly\":true,\"timeout\":0}");
}

// A value of the wrong type leaves its field at the default and does not spoil the others: a
// numeric invite ID is dropped while the action beside it is still read.
TEST(SignalingPayloadTest, ReadsOnlyValuesOfTheRightType) {
  struct Case {
    const char* text;
    std::string invite_id;
    std::vector<std::string> invitees;
    int32_t action;
    uint32_t timeout;
  };
  // Fractions are refused even when whole, so 30.0 gives 0. For integers out of range the results
  // equal the low 32 bits: 4294967296 gives 0 and -1 gives 4294967295. A number among the invitees
  // becomes an empty name, so the others keep their places.
  const std::vector<Case> cases = {
      {"not json", "", {}, 0, 0},
      {"[\"inviteID\"]", "", {}, 0, 0},
      {"{\"inviteID\":12,\"actionType\":1}", "", {}, 1, 0},
      {"{\"inviteID\":\"x\",\"actionType\":\"1\",\"timeout\":\"30\"}", "x", {}, 0, 0},
      {"{\"inviteID\":\"x\",\"actionType\":1.5,\"timeout\":30.0}", "x", {}, 0, 0},
      {"{\"inviteID\":\"x\",\"actionType\":4294967296,\"timeout\":-1}", "x", {}, 0, 4294967295u},
      {"{\"inviteID\":\"x\",\"inviteeList\":[\"a\",3,\"b\"],\"actionType\":3,\"timeout\":7}", "x", {"a", "", "b"}, 3, 7},
      {"{\"inviteID\":\"x\",\"inviteeList\":\"a\"}", "x", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const im::SignalingInfo info = SignalingManager::ParseSignalingInfo(c.text, nullptr);
    EXPECT_EQ(info.invite_id, c.invite_id);
    EXPECT_EQ(info.invitee_list, c.invitees);
    EXPECT_EQ(info.action_type, c.action);
    EXPECT_EQ(info.timeout, c.timeout);
    EXPECT_EQ(info.message, nullptr);
  }
}

// A null message and one without elements both give an empty invite ID, which is how callers
// recognise a message that is not signaling.
TEST(SignalingPayloadTest, ASignalingMessageIsItsFirstCustomElementWithAnInviteID) {
  SignalingManager manager;
  EXPECT_TRUE(manager.GetSignalingInfo(nullptr).invite_id.empty());
  EXPECT_TRUE(manager.GetSignalingInfo(MessageWith({}).get()).invite_id.empty());

  std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
  elements.push_back(std::make_unique<im::TextElement>());
  elements.push_back(Custom("{\"inviteID\":\"first\",\"inviter\":\"alice\"}"));
  elements.push_back(Custom("{\"inviteID\":\"second\"}"));
  std::unique_ptr<im::Message> message = MessageWith(std::move(elements));
  const im::SignalingInfo info = manager.GetSignalingInfo(message.get());
  EXPECT_EQ(info.invite_id, "first");
  EXPECT_EQ(info.inviter, "alice");
  ASSERT_NE(info.message, nullptr);
  // The returned info holds a copy, so it does not depend on how long the caller keeps the
  // message.
  EXPECT_NE(info.message.get(), message.get());
  EXPECT_EQ(info.message->sender_user_id, "alice");

  // The first custom element decides, also when it holds nothing.
  std::vector<std::unique_ptr<im::MessageBaseElement>> empty_first;
  empty_first.push_back(Custom(""));
  empty_first.push_back(Custom("{\"inviteID\":\"later\"}"));
  // The search stops at the empty custom element, so the valid payload behind it is not found.
  EXPECT_TRUE(manager.GetSignalingInfo(MessageWith(std::move(empty_first)).get()).invite_id.empty());
}

// The markers are found anywhere in the data, here inside a JSON value and not as a key. Action 5
// has a marker of its own: it ignores the general one, and the other way round action 1 ignores
// the time-out marker.
TEST(SignalingPayloadTest, ExclusionIsAPlainTextSearchThatDependsOnTheAction) {
  im::SignalingInfo info;
  info.action_type = 1;
  info.data = "{\"note\":\"excludeFromHistoryMessage\"}";
  EXPECT_TRUE(SignalingManager::IsExcludedFromHistory(info));
  info.data = "excludeOriginalSignalingFromHistoryMessage";
  EXPECT_TRUE(SignalingManager::IsExcludedFromHistory(info));
  info.data = "excludeTimeoutSignalingFromHistoryMessage";
  EXPECT_FALSE(SignalingManager::IsExcludedFromHistory(info));
  info.action_type = 5;
  EXPECT_TRUE(SignalingManager::IsExcludedFromHistory(info));
  info.data = "excludeFromHistoryMessage";
  EXPECT_FALSE(SignalingManager::IsExcludedFromHistory(info));
}

// Data that is empty, not JSON, lacks platform, or has a business ID that is a number or empty
// falls back to "OriginalUser", so a scene is returned in each of these cases.
TEST(SignalingPayloadTest, TheSceneIsTheDataBusinessIDOnlyWithAllFourKeys) {
  EXPECT_EQ(SignalingManager::SignalingScene(""), "OriginalUser");
  EXPECT_EQ(SignalingManager::SignalingScene("plain"), "OriginalUser");
  EXPECT_EQ(SignalingManager::SignalingScene(
                "{\"version\":4,\"businessID\":\"av_call\",\"platform\":\"x\",\"data\":{}}"),
            "av_call");
  EXPECT_EQ(SignalingManager::SignalingScene("{\"version\":4,\"businessID\":\"av_call\",\"data\":{}}"),
            "OriginalUser");
  EXPECT_EQ(SignalingManager::SignalingScene("{\"version\":4,\"businessID\":7,\"platform\":\"x\",\"data\":1}"),
            "OriginalUser");
  EXPECT_EQ(SignalingManager::SignalingScene("{\"version\":4,\"businessID\":\"\",\"platform\":\"x\",\"data\":1}"),
            "OriginalUser");
}

}  // namespace
