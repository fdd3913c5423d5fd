// Message creation on V2KEVManager: the fourteen create selectors, their
// refusals (nil, never a raise, also for arguments of the wrong class), the
// merger limits, forwarding with copied elements, targeted and @ messages,
// and a loop of creations and conversions that gives every holder back.
// Creation needs neither initialisation nor login, so no engine is started.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/V2KEVManager.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVLiveHolders.h"
#include "api/objc/holder/KEVMergerElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/value/V2KEVCustomElem.h"
#include "api/objc/value/V2KEVFaceElem.h"
#include "api/objc/value/V2KEVFileElem.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVLocationElem.h"
#include "api/objc/value/V2KEVMergerElem.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVVideoElem.h"
#include "testing/support/temp_dir.h"

namespace {

class V2KEVMessageCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = [V2KEVManager sharedInstance];
    file_ = Touch("media.bin");
  }

  NSString* Touch(const std::string& name) {
    std::string path = dir_.Child(name);
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    EXPECT_GE(fd, 0);
    close(fd);
    return [NSString stringWithUTF8String:path.c_str()];
  }

  // A message as if sent: status 2.
  V2KEVMessage* Sent(V2KEVMessage* message) {
    [[message getMessage] setNativeStatus:2];
    return message;
  }

  nerova::testing::TempDir dir_;
  V2KEVManager* manager_ = nil;
  NSString* file_ = nil;
};

TEST_F(V2KEVMessageCreateTest, EveryKindMakesOneElementOfItsType) {
  NSData* data = [@"payload" dataUsingEncoding:NSUTF8StringEncoding];
  NSMutableArray* at = [NSMutableArray arrayWithObjects:@"bob", kNerova_MesssageAtALL, nil];
  NSArray* sent = [NSArray arrayWithObject:Sent([manager_ createTextMessage:@"x"])];
  struct {
    V2KEVMessage* message;
    NSInteger type;
  } cases[] = {
      {[manager_ createTextMessage:@"a"], 1},
      {[manager_ createTextAtMessage:@"a" atUserList:at], 1},
      {[manager_ createCustomMessage:data], 2},
      {[manager_ createCustomMessage:data desc:@"d" extension:nil], 2},
      {[manager_ createImageMessage:file_], 3},
      {[manager_ createSoundMessage:file_ duration:3], 4},
      {[manager_ createVideoMessage:file_ type:@"mp4" duration:5 snapshotPath:file_], 5},
      {[manager_ createFileMessage:file_ fileName:@"f.bin"], 6},
      {[manager_ createLocationMessage:nil longitude:1.5 latitude:2.5], 7},
      {[manager_ createFaceMessage:4 data:nil], 8},
      {[manager_ createMergerMessage:sent title:@"t" abstractList:nil compatibleText:@""], 10},
      {[manager_ createForwardMessage:[sent objectAtIndex:0]], 1},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.message, nil) << c.type;
    EXPECT_EQ([c.message elemType], c.type);
    EXPECT_EQ([[[c.message getMessage] elements] count], 1u);
    EXPECT_EQ([c.message status], 0);
  }
  EXPECT_TRUE([[[cases[0].message textElem] text] isEqualToString:@"a"]);
  EXPECT_EQ([cases[1].message groupAtUserList], at);
  EXPECT_TRUE([[[cases[3].message customElem] desc] isEqualToString:@"d"]);
  EXPECT_TRUE([[[cases[4].message imageElem] path] isEqualToString:file_]);
  EXPECT_EQ([[cases[5].message soundElem] duration], 3);
  EXPECT_TRUE([[[cases[6].message videoElem] videoType] isEqualToString:@"mp4"]);
  EXPECT_TRUE([[[cases[7].message fileElem] filename] isEqualToString:@"f.bin"]);
  EXPECT_EQ([[cases[8].message locationElem] latitude], 2.5);
  EXPECT_EQ([[cases[9].message faceElem] index], 4);
  EXPECT_TRUE([[[cases[10].message mergerElem] title] isEqualToString:@"t"]);
  EXPECT_EQ([[[cases[10].message mergerElem] getElement] nativeElementType], 10);
  EXPECT_TRUE([[cases[10].message getMessage] isForward]);
  EXPECT_EQ([[(KEVMergerElem*)[[cases[10].message mergerElem] getElement] messageList] count], 1u);
  EXPECT_EQ([[[cases[10].message mergerElem] abstractList] count], 0u);  // none given
  EXPECT_TRUE([[cases[11].message getMessage] isForward]);
}

TEST_F(V2KEVMessageCreateTest, RefusalsAnswerNilAlsoForWrongClasses) {
  id number = [NSNumber numberWithInt:1];
  NSString* missing = [NSString stringWithUTF8String:dir_.Child("missing.png").c_str()];
  NSData* data = [@"d" dataUsingEncoding:NSUTF8StringEncoding];
  V2KEVMessage* text = [manager_ createTextMessage:@"a"];
  V2KEVMessage* sending = [manager_ createTextMessage:@"b"];
  [[sending getMessage] setNativeStatus:1];
  V2KEVMessage* failed = [manager_ createTextMessage:@"c"];
  [[failed getMessage] setNativeStatus:3];
  V2KEVMessage* at_message = [manager_ createTextAtMessage:@"a" atUserList:[NSMutableArray arrayWithObject:@"u"]];
  NSMutableArray* numbers = [NSMutableArray arrayWithObject:number];
  NSMutableArray* empty = [NSMutableArray array];
  struct {
    V2KEVMessage* result;
    const char* what;
  } cases[] = {
      {[manager_ createTextMessage:@""], "empty text"},
      {[manager_ createTextMessage:nil], "nil text"},
      {[manager_ createTextMessage:number], "text of another class"},
      {[manager_ createTextAtMessage:@"a" atUserList:empty], "empty @ list"},
      {[manager_ createTextAtMessage:@"a" atUserList:numbers], "@ list of numbers"},
      {[manager_ createTextAtMessage:@"a" atUserList:(NSMutableArray*)@"u"], "@ list of another class"},
      {[manager_ createCustomMessage:[NSData data]], "empty data"},
      {[manager_ createCustomMessage:(NSData*)@"str"], "data of another class"},
      {[manager_ createCustomMessage:data desc:number extension:nil], "desc of another class"},
      {[manager_ createImageMessage:missing], "missing image"},
      {[manager_ createImageMessage:number], "image path of another class"},
      {[manager_ createSoundMessage:nil duration:1], "nil sound path"},
      {[manager_ createVideoMessage:file_ type:@"" duration:1 snapshotPath:file_], "empty video type"},
      {[manager_ createVideoMessage:file_ type:@"mp4" duration:1 snapshotPath:missing], "missing snapshot"},
      {[manager_ createFileMessage:file_ fileName:@""], "empty file name"},
      {[manager_ createLocationMessage:number longitude:0 latitude:0], "location desc of another class"},
      {[manager_ createFaceMessage:0 data:number], "face data of another class"},
      {[manager_ createForwardMessage:nil], "forward nil"},
      {[manager_ createForwardMessage:failed], "forward a failed send"},
      {[manager_ createForwardMessage:(V2KEVMessage*)number], "forward another class"},
      {[manager_ createTargetedGroupMessage:at_message receiverList:[NSMutableArray arrayWithObject:@"u"]],
       "targeted @ message"},
      {[manager_ createTargetedGroupMessage:text receiverList:empty], "empty receiver list"},
      {[manager_ createTargetedGroupMessage:text receiverList:numbers], "receiver list of numbers"},
      {[manager_ createAtSignedGroupMessage:text atUserList:empty], "empty @ list"},
      {[manager_ createMergerMessage:[NSArray arrayWithObjects:Sent(text), sending, nil]
                               title:nil
                        abstractList:nil
                      compatibleText:@"c"],
       "merge a message still sending"},
      {[manager_ createMergerMessage:[NSArray arrayWithObject:number] title:nil abstractList:nil compatibleText:@"c"],
       "merge a number"},
      {[manager_ createMergerMessage:[NSArray arrayWithObject:text] title:nil abstractList:nil compatibleText:nil],
       "merge without compatible text"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, nil) << c.what;
  // A refused mark leaves the message as it was.
  EXPECT_EQ([[text getMessage] targetGroupMemberList], nil);
  EXPECT_EQ([[text groupAtUserList] count], 0u);
}

TEST_F(V2KEVMessageCreateTest, MergerLimits) {
  NSMutableArray* messages = [NSMutableArray array];
  for (int i = 0; i < 301; ++i) [messages addObject:Sent([manager_ createTextMessage:@"m"])];
  EXPECT_EQ([manager_ createMergerMessage:messages title:nil abstractList:nil compatibleText:@"c"], nil);
  [messages removeLastObject];
  NSString* long_text = [@"" stringByPaddingToLength:120 withString:@"x" startingAtIndex:0];
  NSArray* abstracts = [NSArray arrayWithObjects:long_text, @"2", @"3", @"4", @"5", @"6", @"7", nil];
  V2KEVMessage* merged = [manager_ createMergerMessage:messages title:@"" abstractList:abstracts compatibleText:@"c"];
  ASSERT_NE(merged, nil);
  NSArray* kept = [[merged mergerElem] abstractList];
  ASSERT_EQ([kept count], 5u);
  EXPECT_EQ([[kept objectAtIndex:0] length], 100u);
  EXPECT_TRUE([[kept objectAtIndex:4] isEqualToString:@"5"]);
  EXPECT_EQ([[merged mergerElem] title], nil);  // an empty title is left unset
  // The merged list shares the app's message holders.
  EXPECT_EQ([[(KEVMergerElem*)[[merged mergerElem] getElement] messageList] objectAtIndex:0],
            [[messages objectAtIndex:0] getMessage]);
}

TEST_F(V2KEVMessageCreateTest, LongAbstractsAreCutBeforeACharacterNotInsideIt) {
  NSArray* messages = [NSArray arrayWithObject:Sent([manager_ createTextMessage:@"m"])];
  NSString* x99 = [@"" stringByPaddingToLength:99 withString:@"x" startingAtIndex:0];
  NSString* x98 = [@"" stringByPaddingToLength:98 withString:@"x" startingAtIndex:0];
  NSString* smile = [NSString stringWithUTF8String:"\xF0\x9F\x98\x80"];  // two UTF-16 units
  struct Case {
    NSString* abstract;
    NSString* kept;
  } cases[] = {
      {[x99 stringByAppendingString:smile], x99},                                          // 101 units
      {[x98 stringByAppendingString:smile], [x98 stringByAppendingString:smile]},          // exactly 100
      {[[x98 stringByAppendingString:smile] stringByAppendingString:@"y"], [x98 stringByAppendingString:smile]},
  };
  for (const Case& c : cases) {
    V2KEVMessage* merged = [manager_ createMergerMessage:messages
                                                   title:nil
                                            abstractList:[NSArray arrayWithObject:c.abstract]
                                          compatibleText:@"c"];
    ASSERT_NE(merged, nil);
    NSArray* kept = [[merged mergerElem] abstractList];
    ASSERT_EQ([kept count], 1u);
    EXPECT_TRUE([[kept objectAtIndex:0] isEqualToString:c.kept]) << [c.abstract length] << " units";
    // What reaches the engine is the same text, whole.
    EXPECT_EQ([KEVConvert convertToNativeString:[kept objectAtIndex:0]], std::string([c.kept UTF8String]));
  }
}

TEST_F(V2KEVMessageCreateTest, ForwardCopiesTheElementsAndLeavesTheSourceAlone) {
  V2KEVMessage* source = Sent([manager_ createTextMessage:@"first"]);
  [[source textElem] appendElem:[[[V2KEVCustomElem alloc] init] autorelease]];
  V2KEVMessage* forward = [manager_ createForwardMessage:source];
  ASSERT_NE(forward, nil);
  EXPECT_TRUE([[forward getMessage] isForward]);
  EXPECT_TRUE([[[forward textElem] text] isEqualToString:@"first"]);
  EXPECT_TRUE([[[forward textElem] nextElem] isKindOfClass:[V2KEVCustomElem class]]);
  KEVElem* source_element = [[source getMessage] elementAtIndex:0];
  EXPECT_NE([[forward getMessage] elementAtIndex:0], source_element);
  EXPECT_EQ([source_element message], [source getMessage]);  // still the source's
  // Appending through the source's element still goes into the source.
  [[source textElem] appendElem:[[[V2KEVFaceElem alloc] init] autorelease]];
  EXPECT_EQ([[[source getMessage] elements] count], 3u);
  EXPECT_EQ([[[forward getMessage] elements] count], 2u);
  // Only text, custom, face and location elements may be appended.
  [[source textElem] appendElem:[[[V2KEVImageElem alloc] init] autorelease]];
  EXPECT_EQ([[[source getMessage] elements] count], 3u);
}

TEST_F(V2KEVMessageCreateTest, TargetedAndAtSignedMarkTheGivenMessage) {
  V2KEVMessage* text = [manager_ createTextMessage:@"a"];
  NSMutableArray* receivers = [NSMutableArray arrayWithObject:@"bob"];
  EXPECT_EQ([manager_ createTargetedGroupMessage:text receiverList:receivers], text);
  EXPECT_EQ([[text getMessage] targetGroupMemberList], receivers);
  V2KEVMessage* other = [manager_ createTextMessage:@"b"];
  NSMutableArray* at = [NSMutableArray arrayWithObject:@"carol"];
  EXPECT_EQ([manager_ createAtSignedGroupMessage:other atUserList:at], other);
  EXPECT_EQ([other groupAtUserList], at);
}

// 10,000 creations and conversions each way: every holder they made is
// freed again once the pools drain, counted, not timed.
TEST_F(V2KEVMessageCreateTest, CreationAndConversionLoopKeepsNoHolder) {
  const int64_t before = KEVLiveHolders::Count();
  for (int round = 0; round < 20; ++round) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    for (int i = 0; i < 25; ++i) {
      V2KEVMessage* message = [manager_ createTextMessage:@"loop"];
      [[message textElem] appendElem:[[[V2KEVCustomElem alloc] init] autorelease]];
      std::unique_ptr<im::Message> native = [KEVConvert convertToNativeMessage:[message getMessage]];
      KEVMessage* back = [KEVConvert convertToOCMessage:native.get()];
      V2KEVMessage* view = [[[V2KEVMessage alloc] initWithMessage:back] autorelease];
      EXPECT_EQ([[[view textElem] nextElem] getElement], [back elementAtIndex:1]);
    }
    [pool release];
    EXPECT_EQ(KEVLiveHolders::Count(), before) << "round " << round;
  }
}

}  // namespace
