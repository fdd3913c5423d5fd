// The extension and reaction holders, their conversions and the value
// classes over them: fields copied from the engine records (the extension's
// sequence and the users beyond the sample are not carried), a reaction
// result named by the same message ID a converted message shows, and the
// wrappers answering new objects over the same holders on every read. The
// history option's defaults.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include "api/objc/KEVConvert.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+Receipt.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVMessageExtension.h"
#include "api/objc/holder/KEVMessageExtensionResult.h"
#include "api/objc/holder/KEVMessageReaction.h"
#include "api/objc/holder/KEVMessageReactionResult.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageExtensionResult.h"
#include "api/objc/value/V2KEVMessageListGetOption.h"
#include "api/objc/value/V2KEVMessageReaction.h"
#include "api/objc/value/V2KEVMessageReactionResult.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/message/message.h"

namespace {

TEST(KEVExtensionConvertTest, ExtensionResultCarriesCodeTextKeyAndValue) {
  im::MessageExtensionResultItem item;
  item.error_code = 23001;
  item.error_message = "key taken";
  item.extension.key = "vote";
  item.extension.value = "yes";
  item.extension.sequence = 9;
  KEVMessageExtensionResult* holder = [KEVConvert convertToOCMessageExtensionResult:&item];
  EXPECT_EQ([holder resultCode], 23001);
  EXPECT_TRUE([[holder resultInfo] isEqualToString:@"key taken"]);
  EXPECT_TRUE([[[holder extension] extensionKey] isEqualToString:@"vote"]);
  EXPECT_TRUE([[[holder extension] extensionValue] isEqualToString:@"yes"]);
  EXPECT_EQ([KEVConvert convertToOCMessageExtensionResult:nullptr], nil);

  V2KEVMessageExtensionResult* result =
      [[[V2KEVMessageExtensionResult alloc] initWithMessageExtensionResult:holder] autorelease];
  V2KEVMessageExtension* first = [result extension];
  V2KEVMessageExtension* second = [result extension];
  EXPECT_NE(first, second);
  EXPECT_TRUE([[first extensionKey] isEqualToString:[second extensionKey]]);
  EXPECT_TRUE([[second extensionValue] isEqualToString:@"yes"]);
  EXPECT_EQ([result resultCode], 23001);
}

TEST(KEVExtensionConvertTest, ReactionResultNamesTheMessageAsItsConversionDoes) {
  im::Message message;
  message.message_type = 1;
  message.sender_user_id = "bob";
  message.sender_tiny_id = 10002;
  message.receiver_user_id = "alice";
  message.client_time = 1700000000;
  message.random = 4242;
  message.sequence = 7;

  im::MessageReactionResultItem item;
  item.message_key = message.GetMessageKey();
  im::MessageReactionItem reaction;
  reaction.reaction_id = "smile";
  reaction.total_user_count = 10;
  for (const char* user : {"u1", "u2", "u3"}) {
    im::UserInfo info;
    info.user_id = user;
    reaction.user_info_list.push_back(info);
  }
  item.reaction_item_list.push_back(reaction);
  KEVMessageReactionResult* holder = [KEVConvert convertToOCMessageReactionResult:&item];
  EXPECT_EQ([holder resultCode], 0);
  EXPECT_EQ([holder resultInfo], nil);
  EXPECT_TRUE([[holder msgID] isEqualToString:[[KEVConvert convertToOCMessage:&message] msgID]]);
  EXPECT_TRUE([[holder msgID] isEqualToString:@"10002-1700000000-4242"]);

  V2KEVMessageReactionResult* result =
      [[[V2KEVMessageReactionResult alloc] initWithMessageReactionResult:holder] autorelease];
  NSArray* first = [result reactionList];
  NSArray* second = [result reactionList];
  EXPECT_NE(first, second);
  ASSERT_EQ([first count], 1u);
  V2KEVMessageReaction* smile = [first objectAtIndex:0];
  EXPECT_EQ([smile getMessageReaction], [(V2KEVMessageReaction*)[second objectAtIndex:0] getMessageReaction]);
  EXPECT_TRUE([[smile reactionID] isEqualToString:@"smile"]);
  EXPECT_EQ([smile totalUserCount], 10u);
  NSArray* users = [smile partialUserList];
  ASSERT_EQ([users count], 3u);
  EXPECT_TRUE([[(V2KEVUserInfo*)[users objectAtIndex:2] userID] isEqualToString:@"u3"]);
}

TEST(KEVExtensionConvertTest, HistoryOptionStartsAtCloudOlderWithNothingElseSet) {
  V2KEVMessageListGetOption* option = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  EXPECT_EQ([option getType], V2KEV_GET_CLOUD_OLDER_MSG);
  EXPECT_EQ([option userID], nil);
  EXPECT_EQ([option groupID], nil);
  EXPECT_EQ([option count], 0u);
  EXPECT_EQ([option lastMsg], nil);
  EXPECT_EQ([option lastMsgSeq], 0u);
  EXPECT_EQ([option getTimeBegin], 0u);
  EXPECT_EQ([option getTimePeriod], 0u);
  EXPECT_EQ([option messageTypeList], nil);
  EXPECT_EQ([option messageSeqList], nil);
}

}  // namespace
