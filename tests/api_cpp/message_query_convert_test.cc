// What the message manager hands the engine and what it makes of the
// engine's answers where an app cannot look: the history option and the
// search parameter, search results, extension and reaction results, and the
// group receipts answered from the messages themselves without the engine.
#include "api/cpp/convert/message_query_convert.h"

#include <gtest/gtest.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <memory>
#include <string>
#include <vector>

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_event_convert.h"
#include "core/model/element/text_element.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

using api_test::RecordingValueCallback;

// Pushes the items in the order given and keeps empty strings as entries of their own. The search
// test depends on that: it passes an empty keyword and an empty sender and expects the two lists
// to treat them differently.
NQV2KEVStringVector QueryConvertList(std::initializer_list<const char*> items) {
  NQV2KEVStringVector list;
  for (const char* item : items) list.PushBack(item);
  return list;
}

// The user's own sent group message that asks for receipts.
std::unique_ptr<im::Message> OwnGroupMessage(uint64_t sequence, int32_t read, int32_t unread) {
  // Type 2 together with a group ID makes this a group message; the search cases below use the
  // same number for "group_" conversations.
  auto message = std::make_unique<im::Message>();
  message->message_type = 2;
  message->group_id = "team";
  message->sender_user_id = "alice";
  message->client_time = 1700000000;
  // The random follows the sequence and the time is fixed, so two calls with the same sequence
  // build messages with equal keys, while different sequences keep messages apart. The history
  // test compares a converted message with a freshly built one on that basis.
  message->random = sequence;
  message->sequence = sequence;
  message->message_status = 2;
  message->is_message_sender = true;
  message->need_read_receipt = true;
  // The counts are what the receipt test reads back. An unread count of 0 stands for a message
  // everyone has read.
  message->receipt_read_count = read;
  message->receipt_unread_count = unread;
  return message;
}

TEST(MessageQueryConvertTest, HistoryTypesStartingPointsAndFilters) {
  struct Case {
    int32_t get_type;
    bool to_older;
    bool cloud;
    size_t kinds;  // the kind filter is the local store's only
  };
  // Types 1 and 2 read from the cloud, 3 and 4 from the local store; within each pair the odd one
  // goes to older messages and the even one to newer. Both element types are set in every case, so
  // a size of 0 for the cloud rows shows that the filter was dropped, not that it was missing.
  for (const Case& c :
       std::vector<Case>{{1, true, true, 0}, {2, false, true, 0}, {3, true, false, 2}, {4, false, false, 2}}) {
    SCOPED_TRACE(c.get_type);
    V2KEVMessageListGetOption option;
    option.groupID = "team";
    option.getType = c.get_type;
    option.count = 20;
    // This is 2 to the power 32, one more than 32 bits can hold. A conversion that narrowed the
    // time would give 0 here.
    option.getTimeBegin = 4294967296;
    option.getTimePeriod = 60;
    option.messageTypeList.PushBack(V2KEV_ELEM_TYPE_TEXT);
    option.messageTypeList.PushBack(V2KEV_ELEM_TYPE_IMAGE);
    option.messageSeqList.PushBack(7);
    im::MessageListGetOption out;
    // A null return means success; otherwise the conversion returns the text of what is wrong with
    // the option.
    ASSERT_EQ(ConvertToIMMessageListGetOption(option, &out), nullptr);
    EXPECT_EQ(out.to_older_message, c.to_older);
    EXPECT_EQ(out.get_cloud_message, c.cloud);
    EXPECT_EQ(out.message_type_list.size(), c.kinds);
    EXPECT_EQ(out.count, 20u);
    EXPECT_EQ(out.begin_time, 4294967296u);
    EXPECT_EQ(out.period_time, 60u);
    EXPECT_EQ(out.sequence_list, std::vector<uint64_t>{7});
    EXPECT_EQ(out.from_position, nullptr);
  }
  // The values just below and just above the range 1 to 4, and a negative one. The user ID is
  // valid, so the type alone causes the refusal.
  for (int32_t bad : {0, 5, -1}) {
    V2KEVMessageListGetOption option;
    option.userID = "bob";
    option.getType = bad;
    im::MessageListGetOption out;
    ASSERT_NE(ConvertToIMMessageListGetOption(option, &out), nullptr);
    EXPECT_STREQ(ConvertToIMMessageListGetOption(option, &out), "getType is invalid");
  }

  // A group's sequence is a starting point holding nothing else; a
  // one-to-one conversation has no sequences of its own, and a message
  // given as the start wins.
  V2KEVMessageListGetOption group;
  group.groupID = "team";
  group.lastMsgSeq = 100;
  im::MessageListGetOption from_sequence;
  ASSERT_EQ(ConvertToIMMessageListGetOption(group, &from_sequence), nullptr);
  ASSERT_NE(from_sequence.from_position, nullptr);
  EXPECT_EQ(from_sequence.from_position->sequence, 100u);
  // The printed key is compared with one where nothing but the sequence was set, so another field
  // filled in by the conversion would show as soon as ToString prints it.
  EXPECT_EQ(from_sequence.from_position->ToString(), [] {
    im::MessageKey only_sequence;
    only_sequence.sequence = 100;
    return only_sequence.ToString();
  }());
  // Same sequence of 100 as for the group, but with a user ID: the option still converts, and the
  // sequence is ignored instead of being reported as an error.
  V2KEVMessageListGetOption c2c;
  c2c.userID = "bob";
  c2c.lastMsgSeq = 100;
  im::MessageListGetOption none;
  ASSERT_EQ(ConvertToIMMessageListGetOption(c2c, &none), nullptr);
  EXPECT_EQ(none.from_position, nullptr);
  const V2KEVMessage start = ConvertToV2KEVMessage(OwnGroupMessage(42, 0, 1).get());
  // lastMsg is a plain pointer to a non-const message, hence the cast; start has to live until the
  // conversion below has run. lastMsgSeq is still 100 from above, so getting the key of message 42
  // proves that the message takes precedence.
  group.lastMsg = const_cast<V2KEVMessage*>(&start);
  im::MessageListGetOption from_message;
  ASSERT_EQ(ConvertToIMMessageListGetOption(group, &from_message), nullptr);
  ASSERT_NE(from_message.from_position, nullptr);
  EXPECT_EQ(*from_message.from_position, OwnGroupMessage(42, 0, 1)->GetMessageKey());
}

TEST(MessageQueryConvertTest, SearchConversationsPagingSendersAndWideNumbers) {
  struct Case {
    const char* conversation;
    bool local_ok;
    bool cloud_ok;
    int32_t key_type;  // 0: no key, every conversation
    const char* key_id;
  };
  // A full ID is split at its prefix: "c2c_bob" gives type 1 and "bob". A bare prefix, with or
  // without the underscore, names nobody: the local search refuses it, while the cloud search
  // accepts it without a key, the same outcome as an empty ID. An ID with no known prefix is
  // refused by both.
  const std::vector<Case> cases = {
      {"", true, true, 0, ""},      {"c2c_bob", true, true, 1, "bob"}, {"group_team", true, true, 2, "team"},
      {"c2c_", false, true, 0, ""}, {"c2c", false, true, 0, ""},       {"group", false, true, 0, ""},
      {"bob", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    for (bool cloud : {false, true}) {
      SCOPED_TRACE(std::string(c.conversation) + (cloud ? " cloud" : " local"));
      V2KEVMessageSearchParam param;
      param.conversationID = c.conversation;
      im::MessageSearchParam out;
      const bool ok = ConvertToIMMessageSearchParam(param, cloud, &out);
      ASSERT_EQ(ok, cloud ? c.cloud_ok : c.local_ok);
      // After a refusal the output is not looked at; the return value is all that is checked.
      if (!ok) continue;
      if (c.key_type == 0) {
        EXPECT_EQ(out.conversation_key, nullptr);
      } else {
        ASSERT_NE(out.conversation_key, nullptr);
        EXPECT_EQ(out.conversation_key->conversation_type, c.key_type);
        EXPECT_EQ(out.conversation_key->conversation_id, c.key_id);
      }
    }
  }

  V2KEVMessageSearchParam param;
  // The empty keyword is expected to survive the conversion, whereas the empty sender two lines
  // below is dropped and leaves just "bob".
  param.keywordList = QueryConvertList({"a", ""});
  param.keywordListMatchType = 2;  // anything but 1 is "any keyword"
  param.senderUserIDList = QueryConvertList({"", "bob"});
  param.messageTypeList.PushBack(V2KEV_ELEM_TYPE_FILE);
  // The largest 32-bit value, for both position and period; passing through a signed 32-bit number
  // would turn it into -1.
  param.searchTimePosition = 4294967295u;
  param.searchTimePeriod = 4294967295u;
  // Page index and size as well as count and cursor are all filled in, so each kind of search has
  // to pick its own: the local one takes 3 and 9 and leaves the count 0 and the cursor empty, the
  // cloud one does the reverse.
  param.pageIndex = 3;
  param.pageSize = 9;
  param.searchCount = 5;
  param.searchCursor = "next";
  im::MessageSearchParam local;
  ASSERT_TRUE(ConvertToIMMessageSearchParam(param, false, &local));
  EXPECT_EQ(local.keyword_list, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(local.keyword_list_match_type, 0u);
  EXPECT_EQ(local.sender_user_id_list, std::vector<std::string>{"bob"});
  EXPECT_EQ(local.message_type_list, std::vector<uint32_t>{6});
  EXPECT_EQ(local.search_time_position, 4294967295u);
  EXPECT_EQ(local.search_time_period, 4294967295u);
  EXPECT_EQ(local.page_index, 3u);
  EXPECT_EQ(local.page_size, 9u);
  EXPECT_EQ(local.search_count, 0u);
  EXPECT_TRUE(local.search_cursor.empty());
  param.keywordListMatchType = V2KEV_KEYWORD_LIST_MATCH_TYPE_AND;
  im::MessageSearchParam cloud;
  ASSERT_TRUE(ConvertToIMMessageSearchParam(param, true, &cloud));
  EXPECT_EQ(cloud.keyword_list_match_type, 1u);
  EXPECT_EQ(cloud.page_index, 0u);
  EXPECT_EQ(cloud.page_size, 0u);
  EXPECT_EQ(cloud.search_count, 5u);
  EXPECT_EQ(cloud.search_cursor, "next");
}

TEST(MessageQueryConvertTest, SearchResultsExtensionAndReactionResults) {
  // One item for each way of naming a conversation: type 1 gets the prefix "c2c_", type 2 gets
  // "group_", and type 3, which has no prefix, keeps its bare ID.
  std::vector<im::MessageSearchResultItem> items(3);
  items[0].conversation_type = 1;
  items[0].conversation_id = "bob";
  items[0].message_count = 9;  // more than the messages carried
  auto text = std::make_unique<im::TextElement>();
  text->content = "hit";
  auto hit = OwnGroupMessage(1, 0, 1);
  hit->message_elements.push_back(std::move(text));
  // The message is moved into the item, so its text element had to be attached before this.
  items[0].message_list.push_back(std::move(hit));
  items[1].conversation_type = 2;
  items[1].conversation_id = "team";
  items[2].conversation_type = 3;
  items[2].conversation_id = "other";
  const V2KEVMessageSearchResult result = ConvertToV2KEVMessageSearchResult(12, items);
  EXPECT_EQ(result.totalCount, 12u);
  EXPECT_TRUE(result.searchCursor.Empty());
  ASSERT_EQ(result.messageSearchResultItems.Size(), 3u);
  EXPECT_STREQ(result.messageSearchResultItems[0].conversationID.CString(), "c2c_bob");
  // The count is passed on as reported: 9, though the list holds one message.
  EXPECT_EQ(result.messageSearchResultItems[0].messageCount, 9u);
  ASSERT_EQ(result.messageSearchResultItems[0].messageList.Size(), 1u);
  EXPECT_STREQ(result.messageSearchResultItems[1].conversationID.CString(), "group_team");
  EXPECT_STREQ(result.messageSearchResultItems[2].conversationID.CString(), "other");

  // A failed item still carries its extension, so the caller can tell from the key which entry the
  // error belongs to.
  im::MessageExtensionResultItem failed;
  failed.error_code = 23001;
  failed.error_message = "key too long";
  failed.extension.key = "k";
  failed.extension.value = "v";
  failed.extension.sequence = 4;
  const V2KEVMessageExtensionResult extension = ConvertToV2KEVMessageExtensionResult(failed);
  EXPECT_EQ(extension.resultCode, 23001);
  EXPECT_STREQ(extension.resultInfo.CString(), "key too long");
  EXPECT_STREQ(extension.extension.extensionKey.CString(), "k");
  V2KEVMessageExtension in;
  in.extensionKey = "key";
  in.extensionValue = "value";
  const im::MessageExtensionItem item = ConvertToIMMessageExtensionItem(in);
  EXPECT_EQ(item.key, "key");
  EXPECT_EQ(item.value, "value");
  // The interface's extension was given no sequence, so the engine's item starts at 0.
  EXPECT_EQ(item.sequence, 0u);

  im::MessageReactionResultItem reactions;
  reactions.message_key = OwnGroupMessage(5, 0, 1)->GetMessageKey();
  im::MessageReactionItem like;
  like.reaction_id = "like";
  // Seven users reacted but one is listed. The total must come from this field and not from the
  // size of the user list, which the converted result calls partial.
  like.total_user_count = 7;
  im::UserInfo bob;
  bob.user_id = "bob";
  like.user_info_list.push_back(bob);
  reactions.reaction_item_list.push_back(like);
  const V2KEVMessageReactionResult converted = ConvertToV2KEVMessageReactionResult(reactions);
  // The result carries no key of its own to compare, so the message is recognised by the unique ID
  // built from the key.
  EXPECT_EQ(std::string(converted.msgID.CString()), reactions.message_key.GetMessageUniqueID());
  ASSERT_EQ(converted.reactionList.Size(), 1u);
  EXPECT_EQ(converted.reactionList[0].totalUserCount, 7u);
  ASSERT_EQ(converted.reactionList[0].partialUserList.Size(), 1u);
  EXPECT_STREQ(converted.reactionList[0].partialUserList[0].userID.CString(), "bob");
}

TEST(MessageQueryConvertTest, GroupReceiptsEveryoneReadAreAnsweredAtOnceFromTheMessages) {
  // No InitSDK: an engine call would be refused later on the main queue;
  // these are answered inside the call, in list order.
  NQV2KEVMessageVector list;
  list.PushBack(ConvertToV2KEVMessage(OwnGroupMessage(1, 3, 0).get()));
  list.PushBack(ConvertToV2KEVMessage(OwnGroupMessage(2, 5, 0).get()));
  // Its unread count is 0 as well, so isSelf is the one thing that can keep it out of the answer.
  V2KEVMessage received = ConvertToV2KEVMessage(OwnGroupMessage(3, 0, 0).get());
  received.isSelf = false;  // not the user's: left out
  list.PushBack(received);
  RecordingValueCallback<NQV2KEVMessageReceiptVector> receipts;
  V2KEVManager::GetInstance()->GetMessageManager()->GetMessageReadReceipts(list, &receipts);
  // Checked without any wait: a callback delivered later would still show 0 calls here.
  ASSERT_EQ(receipts.calls(), 1);
  ASSERT_EQ(receipts.code(), 0);
  const NQV2KEVMessageReceiptVector got = receipts.value();
  // Three messages went in and two receipts come out, so a receipt has to be matched by its msgID
  // and not by its position in the request.
  ASSERT_EQ(got.Size(), 2u);
  EXPECT_STREQ(got[0].msgID.CString(), list[0].msgID.CString());
  EXPECT_STREQ(got[0].groupID.CString(), "team");
  EXPECT_EQ(got[0].readCount, 3);
  EXPECT_EQ(got[0].unreadCount, 0);
  EXPECT_EQ(got[1].readCount, 5);
}

}  // namespace
