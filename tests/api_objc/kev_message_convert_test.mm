// The message and element holders and their conversions: fields each way,
// element order and indexes, the kinds outside 1 to 10, the @-list and the
// targeted receivers, the offline-push flag, the weak owner of an element,
// and assign:. Expected values are written from the field tables by hand,
// not read back through our own converter only.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/objc/KEVConvert.h"
#include "api/objc/convert/KEVConvert+Element.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVImageElem.h"
#include "api/objc/holder/KEVLiveHolders.h"
#include "api/objc/holder/KEVMergerElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"
#include "api/objc/holder/KEVSoundElem.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/holder/KEVGroupTipsElem.h"
#include "api/objc/value/V2KEVCustomElem.h"
#include "api/objc/value/V2KEVGroupChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVGroupTipsElem.h"
#include "api/objc/value/V2KEVImage.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/notify_element/friendship_change_element.h"

namespace {

std::unique_ptr<im::Message> EngineMessage() {
  auto message = std::make_unique<im::Message>();
  message->message_type = 2;
  message->sender_user_id = "bob";
  message->sender_tiny_id = 10002;
  message->group_id = "g1";
  message->client_time = 1700000000;
  message->server_time = 1700000005;
  message->sequence = 42;
  message->random = 777;
  message->message_status = 2;
  message->is_message_sender = false;
  message->sender_user_info.nick_name = "Bobby";
  message->sender_user_info.face_url = "https://face/bob";
  message->sender_user_info.remark = "my friend bob";
  message->sender_group_member_info.name_card = "bob in g1";
  auto text = std::make_unique<im::TextElement>();
  text->content = "hello";
  message->message_elements.push_back(std::move(text));
  message->message_elements.push_back(std::make_unique<im::FriendshipChangeElement>());
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_url = "https://img/o";
  image->large_image_url = "https://img/l";
  image->origin_image_width = 640;
  message->message_elements.push_back(std::move(image));
  return message;
}

TEST(KEVMessageConvertTest, EngineMessageToHolderAndBack) {
  std::unique_ptr<im::Message> engine = EngineMessage();
  ASSERT_EQ(engine->message_elements[1]->element_type, 17);
  KEVMessage* holder = [KEVConvert convertToOCMessage:engine.get()];
  EXPECT_TRUE([[holder sender] isEqualToString:@"bob"]);
  EXPECT_TRUE([[holder groupID] isEqualToString:@"g1"]);
  EXPECT_EQ([holder receiver], nil);  // an empty engine ID is nil
  EXPECT_TRUE([[holder friendRemark] isEqualToString:@"my friend bob"]);
  EXPECT_TRUE([[holder nameCard] isEqualToString:@"bob in g1"]);
  EXPECT_TRUE([[holder nickName] isEqualToString:@"Bobby"]);
  EXPECT_EQ([holder sequence], 42u);
  EXPECT_EQ([holder nativeStatus], 2);
  EXPECT_FALSE([holder isSelf]);
  EXPECT_EQ([holder offlinePushInfo], nil);  // the engine has none
  EXPECT_NE([holder targetGroupMemberList], nil);
  EXPECT_EQ([[holder targetGroupMemberList] count], 0u);
  EXPECT_TRUE([[holder msgID] isEqualToString:[NSString stringWithUTF8String:engine->GetMessageUniqueID().c_str()]]);

  // Elements: text, a system kind (17) as a bare element, image; in order.
  ASSERT_EQ([[holder elements] count], 3u);
  int types[] = {1, 0, 3};
  for (NSUInteger i = 0; i < 3; ++i) {
    KEVElem* element = [holder elementAtIndex:i];
    EXPECT_EQ([element nativeElementType], types[i]);
    EXPECT_EQ([element elementIndex], i);
    EXPECT_EQ([element message], holder);
    EXPECT_EQ([element messageKey].sequence, 42u);
  }
  EXPECT_EQ([holder elementAtIndex:3], nil);

  // The public view: first element, its next one (a bare element), images
  // with URLs only (origin and large, in that order).
  V2KEVMessage* view = [[[V2KEVMessage alloc] initWithMessage:holder] autorelease];
  EXPECT_EQ([view elemType], 1);
  EXPECT_TRUE([[[view textElem] text] isEqualToString:@"hello"]);
  EXPECT_EQ([view customElem], nil);
  EXPECT_EQ([view userID], nil);  // a group message
  EXPECT_EQ([[view timestamp] timeIntervalSince1970], 1700000005.0);
  V2KEVElem* second = [[view textElem] nextElem];
  ASSERT_NE(second, nil);
  EXPECT_TRUE([second isMemberOfClass:[V2KEVElem class]]);
  V2KEVImageElem* image = (V2KEVImageElem*)[second nextElem];
  ASSERT_TRUE([image isKindOfClass:[V2KEVImageElem class]]);
  EXPECT_EQ([image nextElem], nil);
  NSArray* images = [image imageList];
  ASSERT_EQ([images count], 2u);
  EXPECT_EQ([(V2KEVImage*)[images objectAtIndex:0] type], 1);
  EXPECT_EQ([(V2KEVImage*)[images objectAtIndex:0] width], 640);
  EXPECT_EQ([(V2KEVImage*)[images objectAtIndex:1] type], 4);

  // Back: three elements (text, bare type 0, image); the sender's remark
  // and name card go back where they came from.
  std::unique_ptr<im::Message> back = [KEVConvert convertToNativeMessage:holder];
  ASSERT_EQ(back->message_elements.size(), 3u);
  EXPECT_EQ(back->message_elements[0]->element_type, 1);
  EXPECT_EQ(back->message_elements[1]->element_type, 0);
  EXPECT_EQ(back->message_elements[2]->element_type, 3);
  EXPECT_EQ(static_cast<im::TextElement*>(back->message_elements[0].get())->content, "hello");
  EXPECT_EQ(back->sender_user_info.remark, "my friend bob");
  EXPECT_EQ(back->sender_group_member_info.name_card, "bob in g1");
  EXPECT_EQ(back->GetMessageUniqueID(), engine->GetMessageUniqueID());
  EXPECT_FALSE(back->has_offline_push_info);
}

TEST(KEVMessageConvertTest, AtListTargetsAndPushFlag) {
  struct {
    std::vector<std::pair<std::string, bool>> engine;  // (user ID, at all)
    NSArray* app;                                       // nil: nil expected
  } cases[] = {
      {{{"", true}, {"", false}}, @[ kNerova_MesssageAtALL ]},
      {{{"", false}, {"", false}}, nil},
      {{{"u1", false}, {"u2", false}}, @[ @"u1", @"u2" ]},
      {{}, nil},
  };
  for (const auto& c : cases) {
    std::vector<im::MessageGroupAtInfo> list;
    for (const auto& [user, all] : c.engine) {
      im::MessageGroupAtInfo entry;
      entry.user_id = user;
      entry.is_at_all = all;
      list.push_back(entry);
    }
    NSArray* converted = [KEVConvert convertToOCGroupAtInfo:&list];
    if (c.app == nil) {
      EXPECT_EQ(converted, nil);
    } else {
      EXPECT_TRUE([converted isEqualToArray:c.app]) << [[converted description] UTF8String];
    }
  }
  // Towards the engine: the marker, an empty text (skipped), a number (not a
  // string: skipped), u1.
  std::vector<im::MessageGroupAtInfo> native =
      [KEVConvert convertToNativeGroupAtInfo:@[ kNerova_MesssageAtALL, @"", @7, @"u1" ]];
  ASSERT_EQ(native.size(), 2u);
  EXPECT_TRUE(native[0].is_at_all);
  EXPECT_EQ(native[0].user_id, "");
  EXPECT_FALSE(native[1].is_at_all);
  EXPECT_EQ(native[1].user_id, "u1");
  NSArray* targets = @[ @"a", @"", @"b" ];
  EXPECT_EQ([KEVConvert convertToNativeTargetGroupMemberList:targets], (std::vector<std::string>{"a", "b"}));

  // A push holder sets the engine flag even with every field empty; push
  // flag and badge mode map 1 to YES and any other value to NO.
  KEVMessage* holder = [[[KEVMessage alloc] init] autorelease];
  EXPECT_EQ([holder receiptUnreadCount], -1);
  EXPECT_EQ([holder targetGroupMemberList], nil);
  [holder setOfflinePushInfo:[[[KEVOfflinePushInfo alloc] init] autorelease]];
  EXPECT_EQ([[holder offlinePushInfo] AndroidVIVOClassification], 1);
  EXPECT_TRUE([KEVConvert convertToNativeMessage:holder]->has_offline_push_info);
  for (int flag : {0, 1, 2}) {
    im::MessageOfflinePushInfo info;
    info.push_flag = flag;
    info.apns_config.badge_mode = flag;
    KEVOfflinePushInfo* push = [KEVConvert convertToOCOfflinePushInfo:&info];
    EXPECT_EQ([push disablePush], flag == 1) << flag;
    EXPECT_EQ([push ignoreIOSBadge], flag == 1) << flag;
  }
}

TEST(KEVMessageConvertTest, ElementFieldsBothWays) {
  // Sound: the first download URL only; an empty holder URL gives no list.
  im::SoundElement sound;
  sound.sound_download_url = {"https://s/1", "https://s/2"};
  sound.duration = 9;
  KEVSoundElem* sound_holder = [KEVConvert convertToOCSoundElement:&sound];
  EXPECT_TRUE([[sound_holder url] isEqualToString:@"https://s/1"]);
  EXPECT_EQ([sound_holder duration], 9);
  EXPECT_EQ([sound_holder message], nil);  // not in a message yet
  [sound_holder setUrl:@""];
  EXPECT_TRUE([KEVConvert convertToNativeSoundElement:sound_holder]->sound_download_url.empty());
  im::SoundElement no_urls;
  EXPECT_EQ([[KEVConvert convertToOCSoundElement:&no_urls] url], nil);

  // Merger: empty abstracts left out towards the app; the engine's count is
  // the number of listed messages, not the holder's number.
  im::RelayElement relay;
  relay.abstract_list = {"a", "", "b"};
  KEVMergerElem* merger = [KEVConvert convertToOCRelayElement:&relay];
  EXPECT_TRUE([[merger abstractList] isEqualToArray:(@[ @"a", @"b" ])]);
  EXPECT_EQ([merger relayBuffer], nil);
  [merger setMessageNumber:5];
  [merger setMessageList:@[ [[[KEVMessage alloc] init] autorelease], [[[KEVMessage alloc] init] autorelease] ]];
  EXPECT_EQ([KEVConvert convertToNativeRelayElement:merger]->message_number, 2u);

  // Custom data bytes round trip, NUL included.
  im::CustomElement custom;
  custom.data = std::string("a\0b", 3);
  custom.description = "d";
  EXPECT_EQ([KEVConvert convertToNativeCustomElement:[KEVConvert convertToOCCustomElement:&custom]]->data,
            std::string("a\0b", 3));

  // A stored path under an earlier home moves under the current one.
  NSString* home = [NSString stringWithUTF8String:getenv("HOME") ? getenv("HOME") : ""];
  im::ImageElement image;
  image.origin_image_file_path = "/old/home/Documents/x/Documents/y.png";
  NSString* moved = [[KEVConvert convertToOCImageElement:&image] originImageFilePath];
  EXPECT_TRUE([moved isEqualToString:[home stringByAppendingString:@"/Documents/x/Documents/y.png"]]);
  EXPECT_TRUE([[KEVConvert replaceHomeDirectoryForPath:@"/a/b/x.png"] isEqualToString:@"/a/b/x.png"]);
  EXPECT_EQ([KEVConvert replaceHomeDirectoryForPath:@""], nil);
  EXPECT_EQ([KEVConvert replaceHomeDirectoryForPath:@5], nil);
}

TEST(KEVMessageConvertTest, GroupTipsWithTheirChanges) {
  im::GroupTipsElement tips;
  tips.group_tips_type = 1;
  tips.group_id = "g1";
  tips.group_type = "Private";
  tips.operator_member_info.user_id = "owner";
  tips.operator_member_info.name_card = "Boss";
  im::GroupMemberInfo joined;
  joined.user_id = "new";
  tips.target_member_info_list = {joined};
  struct {
    int32_t type;
    uint32_t number;
    std::string value;
    std::string owner;
  } changes[] = {{8, 2, "", ""}, {8, 1, "", ""}, {11, 3, "", ""}, {10, 3, "", ""}, {5, 0, "", "carol"}, {1, 0, "Name", ""}};
  for (const auto& c : changes) {
    im::GroupInfoChangeItem item;
    item.change_type = c.type;
    item.int_value = c.number;
    item.value = c.value;
    item.owner_user_id = c.owner;
    tips.group_info_change_list.push_back(item);
  }
  im::GroupMemberInfoChangeItem muted;
  muted.user_id = "new";
  muted.shutup_time = 600;
  tips.group_member_info_change_list = {muted};

  V2KEVGroupTipsElem* view =
      [[[V2KEVGroupTipsElem alloc] initWithElement:[KEVConvert convertToOCGroupTipsElement:&tips]] autorelease];
  EXPECT_EQ([view type], 2);  // joined a work group: invited
  EXPECT_TRUE([[[view opMember] nameCard] isEqualToString:@"Boss"]);
  ASSERT_EQ([[view memberList] count], 1u);
  NSArray* group_changes = [view groupChangeInfoList];
  ASSERT_EQ([group_changes count], 6u);
  EXPECT_FALSE([(V2KEVGroupChangeInfo*)[group_changes objectAtIndex:0] boolValue]);
  EXPECT_TRUE([(V2KEVGroupChangeInfo*)[group_changes objectAtIndex:1] boolValue]);
  EXPECT_EQ([(V2KEVGroupChangeInfo*)[group_changes objectAtIndex:2] intValue], 2u);
  EXPECT_EQ([(V2KEVGroupChangeInfo*)[group_changes objectAtIndex:3] intValue], 3u);
  EXPECT_TRUE([[(V2KEVGroupChangeInfo*)[group_changes objectAtIndex:4] value] isEqualToString:@"carol"]);
  EXPECT_TRUE([[(V2KEVGroupChangeInfo*)[group_changes objectAtIndex:5] value] isEqualToString:@"Name"]);
  NSArray* member_changes = [view memberChangeInfoList];
  ASSERT_EQ([member_changes count], 1u);
  EXPECT_EQ([(V2KEVGroupMemberChangeInfo*)[member_changes objectAtIndex:0] muteTime], 600u);

  // Back to the engine: the members and the changes' type, value and key.
  std::unique_ptr<im::GroupTipsElement> back =
      [KEVConvert convertToNativeGroupTipsElement:(KEVGroupTipsElem*)[view getElement]];
  EXPECT_EQ(back->operator_member_info.name_card, "Boss");
  ASSERT_EQ(back->group_info_change_list.size(), 6u);
  EXPECT_EQ(back->group_info_change_list[1].int_value, 0u);  // the flag is not carried
  EXPECT_EQ(back->group_info_change_list[4].value, "carol");
  EXPECT_EQ(back->group_member_info_change_list[0].shutup_time, 600u);
}

TEST(KEVMessageConvertTest, AnElementForgetsItsFreedMessage) {
  KEVTextElem* element = [[KEVTextElem alloc] init];
  KEVMessage* message = [[KEVMessage alloc] init];
  [message addElement:element];
  EXPECT_EQ([element message], message);
  V2KEVTextElem* view = [[V2KEVTextElem alloc] initWithElement:element];
  [message release];  // the element lives on in the view
  EXPECT_EQ([element message], nil);
  EXPECT_EQ([view nextElem], nil);
  // Appending to an element without a message changes nothing.
  V2KEVTextElem* other = [[[V2KEVTextElem alloc] init] autorelease];
  [view appendElem:other];
  EXPECT_EQ([[other getElement] message], nil);
  [view release];
  [element release];

  // An element freed first leaves its owner's list, so the owner's dealloc
  // does not reach it.
  KEVMessage* owner = [[KEVMessage alloc] init];
  KEVTextElem* gone = [[KEVTextElem alloc] init];
  [gone setMessage:owner];
  [gone release];
  [owner release];
}

TEST(KEVMessageConvertTest, ReceivedMessagesShareTheirEmptyValuesSafely) {
  // Received messages with no custom data and no targets share one empty
  // value each; setting, replacing and freeing them (as the app may, any
  // number of times) must leave the shared values alive for later messages.
  std::unique_ptr<im::Message> engine = EngineMessage();
  NSData* data = [@"data" dataUsingEncoding:NSUTF8StringEncoding];
  for (int i = 0; i < 3; ++i) {
    KEVMessage* first = [[KEVMessage alloc] initWithNativeMessage:engine.get()];
    KEVMessage* second = [[KEVMessage alloc] initWithNativeMessage:engine.get()];
    EXPECT_EQ([first localCustomData], [second cloudCustomData]);
    EXPECT_EQ([[first localCustomData] length], 0u);
    EXPECT_EQ([[first targetGroupMemberList] count], 0u);
    [first setLocalCustomData:data];
    [first setCloudCustomData:nil];
    [first setTargetGroupMemberList:@[ @"u1" ]];
    EXPECT_TRUE([[first localCustomData] isEqualToData:data]);
    EXPECT_EQ([first cloudCustomData], nil);
    EXPECT_TRUE([[first targetGroupMemberList] isEqualToArray:@[ @"u1" ]]);
    // Back to the shared value, then to another: each held value is freed
    // once, the shared one never.
    [second setLocalCustomData:[KEVConvert convertToOCData:std::string()]];
    [second setLocalCustomData:data];
    [second setTargetGroupMemberList:nil];
    [first assign:second];
    [first release];
    [second release];
  }
  KEVMessage* later = [[[KEVMessage alloc] initWithNativeMessage:engine.get()] autorelease];
  EXPECT_EQ([[later cloudCustomData] length], 0u);
  EXPECT_EQ([[later targetGroupMemberList] count], 0u);
  EXPECT_TRUE([KEVConvert convertToNativeMessage:later]->target_group_member_user_id_list.empty());
  // The elements of a received message forget it once it is freed.
  KEVMessage* received = [[KEVMessage alloc] initWithNativeMessage:engine.get()];
  NSArray* elements = [[[received elements] copy] autorelease];
  ASSERT_EQ([elements count], 3u);
  for (KEVElem* element in elements) EXPECT_EQ([element message], received);
  [received release];
  for (KEVElem* element in elements) EXPECT_EQ([element message], nil);
}

TEST(KEVMessageConvertTest, AssignTakesOverTheResultButKeepsTheSendOptions) {
  KEVMessage* sent = [[[KEVMessage alloc] init] autorelease];
  [sent setCloudCustomData:[@"cloud" dataUsingEncoding:NSUTF8StringEncoding]];
  [sent setIsForward:YES];
  [sent setTargetGroupMemberList:@[ @"u1" ]];
  KEVMessage* result = [[[KEVMessage alloc] init] autorelease];
  [result setMsgID:@"id-1"];
  [result setNativeStatus:2];
  [result setSequence:9];
  KEVTextElem* text = [[[KEVTextElem alloc] init] autorelease];
  [result addElement:text];
  [sent assign:result];
  EXPECT_TRUE([[sent msgID] isEqualToString:@"id-1"]);
  EXPECT_EQ([sent nativeStatus], 2);
  EXPECT_EQ([sent sequence], 9u);
  EXPECT_EQ([sent elements], [result elements]);  // shared, not copied
  EXPECT_TRUE([[sent cloudCustomData] isEqualToData:[@"cloud" dataUsingEncoding:NSUTF8StringEncoding]]);
  EXPECT_TRUE([sent isForward]);
  EXPECT_TRUE([[sent targetGroupMemberList] isEqualToArray:@[ @"u1" ]]);
}

}  // namespace
