/*
 * Checks the small request and result models around messages: how they compute ranges, compare,
 * sort, copy and print. One rule recurs in the list option, the search parameter and the signaling
 * info: copy construction clones an owned part, but assignment from a source without that part
 * leaves the target's own in place. An object reused by assignment can therefore mix new fields
 * with an old position, key or message. Each test stands alone, while its steps change the same
 * objects in turn.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_result.h"
#include "core/model/history/download_param.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message_push/message_offline_push_info.h"
#include "core/model/receipt/c2c_message_receipt_info.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "core/model/signaling/signaling_info.h"

namespace im {
namespace {

// The largest signed 64-bit value; also the mask that clears bit 63.
constexpr uint64_t kMax63 = (uint64_t{1} << 63) - 1;

// With to_older_message the range ends at the begin time and reaches back by the period; otherwise
// it starts there and reaches forward. So 100 with period 50 gives 50 to 100 or 100 to 150. A
// period larger than the begin time stops at 0 and does not wrap. In the last row 2^64 - 1 plus 10
// wraps to 9, which leaves the end below the begin.
TEST(MessageListGetOptionTest, TimeRangesAndFetchKinds) {
  struct Case {
    uint64_t begin_time;
    uint64_t period_time;
    bool to_older;
    uint64_t now;
    uint64_t begin;
    uint64_t end;
  } cases[] = {
      {0, 0, true, 1000, 0, kMax63},
      {100, 0, true, 1000, 0, 100},     // the period becomes "now", larger than 100
      {100, 50, false, 1000, 100, 150},
      {100, 50, true, 1000, 50, 100},
      {0, 50, true, 1000, 950, 1000},   // the begin becomes "now"
      {~uint64_t{0}, 10, false, 1000, (~uint64_t{0} & kMax63), 9},  // both ends reduced below 2^63
  };
  for (const Case& c : cases) {
    MessageListGetOption option;
    option.begin_time = c.begin_time;
    option.period_time = c.period_time;
    option.to_older_message = c.to_older;
    // Starts at 1, a value no row expects, so an output the call failed to write is noticed.
    uint64_t begin = 1;
    uint64_t end = 1;
    option.GetTimeRangeSpecified(c.now, &begin, &end);
    EXPECT_EQ(begin, c.begin) << c.begin_time << "/" << c.period_time;
    EXPECT_EQ(end, c.end) << c.begin_time << "/" << c.period_time;
  }

  MessageListGetOption option;
  EXPECT_EQ(option.GetMessageListFetchType(), 1u);
  option.begin_time = 100;
  option.period_time = 50;
  // The range is now 100 to 150 and stays so for the rest of the test.
  option.to_older_message = false;
  EXPECT_EQ(option.GetMessageListFetchType(), 3u);
  option.from_position = std::make_unique<MessageKey>();
  // A position with only a sequence turns the fetch type from 3 back to 1, although the time range
  // is still set. Having no time, it also counts as outside that range.
  option.from_position->sequence = 8;
  EXPECT_TRUE(option.IsFromPositionSpecifiedSequenceOnly());
  EXPECT_EQ(option.GetMessageListFetchType(), 1u);
  EXPECT_FALSE(option.IsFromPositionInTimeRange(1000));
  // The end of the range is included: 150 is inside, 151 is not.
  option.from_position->client_time = 150;
  EXPECT_TRUE(option.IsFromPositionInTimeRange(1000));
  option.from_position->client_time = 151;
  EXPECT_FALSE(option.IsFromPositionInTimeRange(1000));
  // The client time is still 151, outside the range, so only the server time 120 can make this
  // true.
  option.from_position->server_time = 120;  // the server time wins when set
  EXPECT_TRUE(option.IsFromPositionInTimeRange(1000));
  // The sequence list decides before the position and the time range, which are both still set.
  option.sequence_list = {1};
  EXPECT_EQ(option.GetMessageListFetchType(), 2u);
}

TEST(MessageListGetOptionTest, CopyAndAssignPosition) {
  MessageListGetOption source;
  source.from_position = std::make_unique<MessageKey>();
  source.from_position->sequence = 3;
  source.count = 20;
  // The position is cloned, since the option owns it through a unique_ptr; the copy has its own
  // key with the same sequence 3.
  MessageListGetOption copy = source;
  ASSERT_TRUE(copy.from_position);
  EXPECT_NE(copy.from_position.get(), source.from_position.get());
  EXPECT_EQ(copy.from_position->sequence, 3u);

  MessageListGetOption without;
  without.count = 5;
  copy = without;  // a source without a position leaves the target's
  ASSERT_TRUE(copy.from_position);
  EXPECT_EQ(copy.count, 5u);
  // The text shows the mix that the assignment left: the count 5 of the source beside the position
  // the target had before.
  EXPECT_EQ(copy.ToString(),
            "count:5|to_older_message:true|get_cloud_message:true|from_position:<" +
                copy.from_position->ToString() + ">|begin_time:0|period_time:0|sequence_list size:0");
  EXPECT_EQ(without.ToString(),
            "count:5|to_older_message:true|get_cloud_message:true|from_position:<nullptr>|"
            "begin_time:0|period_time:0|sequence_list size:0");
}

// The cursor and the page index do not count, so requests for different pages of one search
// compare equal.
TEST(MessageSearchParamTest, EqualityIgnoresPaging) {
  MessageSearchParam a;
  a.keyword_list = {"k"};
  a.search_cursor = "c1";
  MessageSearchParam b = a;
  b.search_cursor = "c2";
  b.page_index = 3;
  EXPECT_TRUE(a.IsEqualTo(b));
  // A key on one side only makes the two unequal. Once both have one, the keys compare by value:
  // two separate objects for (1, "bob") are equal, "bob" and "eve" are not.
  a.conversation_key = std::make_unique<ConversationKey>(1, "bob");
  EXPECT_FALSE(a.IsEqualTo(b));
  b.conversation_key = std::make_unique<ConversationKey>(1, "bob");
  EXPECT_TRUE(a.IsEqualTo(b));
  b.conversation_key->conversation_id = "eve";
  EXPECT_FALSE(a.IsEqualTo(b));
  EXPECT_TRUE(a.IsEqualTo(a));

  MessageSearchParam copy = a;
  EXPECT_NE(copy.conversation_key.get(), a.conversation_key.get());
  MessageSearchParam empty;
  copy = empty;  // keeps its key: the source has none
  EXPECT_TRUE(copy.conversation_key);
  // Clear() does drop the key, which assigning an empty parameter did not; afterwards the object
  // equals a fresh one.
  copy.Clear();
  EXPECT_FALSE(copy.conversation_key);
  EXPECT_TRUE(copy.keyword_list.empty());
  EXPECT_TRUE(copy.IsEqualTo(empty));
}

// An item owns its messages, so copying one clones each message and does not share it.
TEST(MessageSearchResultItemTest, CopyClonesAndOrder) {
  MessageSearchResultItem item;
  item.message_list.push_back(std::make_unique<Message>());
  MessageSearchResultItem copy = item;
  ASSERT_EQ(copy.message_list.size(), 1u);
  EXPECT_NE(copy.message_list[0].get(), item.message_list[0].get());

  auto make = [](uint64_t time, const char* id, uint32_t count, int32_t type) {
    MessageSearchResultItem i;
    i.message_time = time;
    i.conversation_id = id;
    i.message_count = count;
    i.conversation_type = type;
    return i;
  };
  // Four of the items each raise one field of the base item (1, "a", 1, 1), so their order after
  // the sort shows which field decides first.
  std::vector<MessageSearchResultItem> items;
  items.push_back(make(1, "a", 1, 1));
  items.push_back(make(2, "a", 1, 1));
  items.push_back(make(1, "b", 1, 1));
  items.push_back(make(1, "a", 2, 1));
  items.push_back(make(1, "a", 1, 2));
  std::sort(items.begin(), items.end(), MessageSearchResultItemGreater);
  std::vector<std::string> order;
  for (const auto& i : items) {
    order.push_back(std::to_string(i.message_time) + i.conversation_id + std::to_string(i.message_count) +
                    std::to_string(i.conversation_type));
  }
  // Each text is time, id, count and type run together. All four sort descending, in that
  // priority: time 2 leads, then id "b" beats count 2, count 2 beats type 2, and the base item
  // comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"2a11", "1b11", "1a21", "1a12", "1a11"}));
}

TEST(FeatureTextTest, ExtensionsReactionsAndDownloads) {
  MessageExtensionResultItem result;
  result.error_code = 1;
  result.error_message = "m";
  result.extension.key = "k";
  result.extension.value = "v";
  result.extension.sequence = 2;
  EXPECT_EQ(result.extension.ToString(), "key:k|sequence:2|value:v");
  // The brief texts leave out the extension's value but keep its key and sequence.
  EXPECT_EQ(result.extension.ToBriefString(), "key:k|sequence:2");
  EXPECT_EQ(result.ToString(),
            "error_code:1|error_message:m|extension_key:k|extension_sequence:2|extension_value:v");
  EXPECT_EQ(result.ToBriefString(), "error_code:1|error_message:m|extension_key:k|extension_sequence:2");

  MessageReactionResultItem item;
  EXPECT_EQ(item.ToString(),
            "error_code:0|error_message:|message_key:" + MessageKey().ToString() + "|reaction_item_list:");
  MessageReactionItem smile;
  smile.reaction_id = "smile";
  smile.total_user_count = 3;
  // The same entry twice is enough to show the separators: a comma between reactions, a bar
  // between the result items below.
  item.reaction_item_list = {smile, smile};
  MessageReactionResult all;
  all.reaction_result_item_list = {item, item};
  std::string one = item.ToString();
  // Cut at the list, because the text of the message key stands before it and is not what this
  // check is about.
  EXPECT_EQ(one.substr(one.find("|reaction_item_list:")),
            "|reaction_item_list:reaction_id:smile|total_user_count:3,reaction_id:smile|total_user_count:3");
  EXPECT_EQ(all.ToString(), "error_code:0|error_message:|reaction_result_item_list:" + one + "|" + one);

  DownloadParam download;
  EXPECT_EQ(download.type, 255u);
  EXPECT_EQ(download.business_id, 0u);
}

TEST(FeatureTextTest, PushAndReceipts) {
  MessageOfflinePushInfo push;
  // A default push prints its flag and badge mode as words, but the notify mode and the vivo
  // classification as numbers.
  EXPECT_EQ(push.ToString(),
            "title:|description:|extension:|sound_file_path:|push_flag:default|"
            "apns_config:<title:|description:|sound_file_path:|badge_mode:default>|"
            "android_config:<title:|description:|sound_file_path:|notify_mode:0|oppo_channel_id:|"
            "fcm_channel_id:|xiaomi_channel_id:|vivo_classification:1|vivo_category:|huawei_category:>");
  MessageOfflinePushInfo copy = push;
  // The nested config is copied by value, so the original's title stays empty.
  copy.apns_config.title = "changed";
  EXPECT_EQ(push.apns_config.title, "");

  GroupMessageReadMembers page;
  EXPECT_TRUE(page.read_member_list.empty());
  EXPECT_TRUE(page.unread_member_list.empty());
  EXPECT_FALSE(page.is_finished);
  // A page with no members prints as an empty text, without field names.
  EXPECT_EQ(page.ToString(), "");

  C2CMessageReceiptInfo receipt;
  receipt.user_id = "bob";
  receipt.receipt_timestamp = 5;
  receipt.is_peer_read = true;
  // The bool prints as 1 here, whereas the list option above prints true.
  EXPECT_EQ(receipt.ToString(), "user_id:bob|receipt_timestamp:5|message_id:|is_peer_read:1");
}

TEST(SignalingInfoTest, TextCopyAndAssignment) {
  SignalingInfo info;
  EXPECT_EQ(info.ToString(), "invite_id:|action_type:unknown|group_id:|inviter:|invitee:|timeout:0");
  info.invite_id = "i";
  info.action_type = 1;
  info.inviter = "a";
  // The inviter may also be among the invitees; the text lists them as given, joined by commas.
  info.invitee_list = {"a", "b"};
  info.timeout = 30;
  EXPECT_EQ(info.ToString(), "invite_id:i|action_type:invite|group_id:|inviter:a|invitee:a,b|timeout:30");

  SignalingInfo with_message;
  with_message.message = std::make_unique<Message>();
  with_message.message->sequence = 4;
  // Kept only to compare addresses; with_message still owns the message.
  Message* kept = with_message.message.get();
  with_message = info;  // the source has no message: the target keeps its own
  EXPECT_EQ(with_message.message.get(), kept);
  EXPECT_EQ(with_message.invite_id, "i");
  // Copy construction has no earlier message to keep, so a source without one gives a copy without
  // one.
  SignalingInfo copied(info);
  EXPECT_FALSE(copied.message);
  SignalingInfo cloned(with_message);
  ASSERT_TRUE(cloned.message);
  // The message is cloned: another object, with the same sequence 4.
  EXPECT_NE(cloned.message.get(), kept);
  EXPECT_EQ(cloned.message->sequence, 4u);
}

}  // namespace
}  // namespace im
