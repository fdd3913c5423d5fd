// KEVEngineObserver's friendship and signaling events: every listener that
// implements the selector hears an event once, on the main queue, with its
// own copy of a list; empty IDs are left out of ID and invitee lists; the
// set-style friendship listener is replaced, added ones stay; events reach
// only listeners registered when they are delivered.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVEngineObserver.h"
#include "api/objc/V2KEVSDKListener.h"
#include "api/objc/listener/V2KEVFriendshipListener.h"
#include "api/objc/listener/V2KEVSignalingListener.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendInfo.h"
#include "api/objc/value/V2KEVReceiveMessageOptInfo.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVUserStatus.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_objc/main_queue_drain.h"
#include "tests/api_objc/printable_text.h"

@interface FriendEventRecorder : NSObject <V2KEVFriendshipListener> {
 @public
  std::vector<std::string>* events;
  NSMutableArray* lists;
  bool off_main_queue;
}
@end

@implementation FriendEventRecorder
- (instancetype)init {
  self = [super init];
  events = new std::vector<std::string>();
  lists = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  delete events;
  [lists release];
  [super dealloc];
}
- (void)note:(const char*)name list:(NSArray*)list {
  if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) off_main_queue = true;
  std::string line = name;
  for (id item in list) {
    NSString* text = [item isKindOfClass:[NSString class]]                 ? item
                     : [item isKindOfClass:[V2KEVFriendInfo class]]        ? [item userID]
                     : [item isKindOfClass:[V2KEVFriendApplication class]] ? [item userID]
                                                                           : @"?";
    line += " " + std::string([text UTF8String]);
  }
  events->push_back(line);
  if (list != nil) [lists addObject:list];
}
- (void)onFriendListAdded:(NSArray*)infoList {
  [self note:"added" list:infoList];
}
- (void)onFriendListDeleted:(NSArray*)userIDList {
  [self note:"deleted" list:userIDList];
}
- (void)onBlackListAdded:(NSArray*)infoList {
  [self note:"black_added" list:infoList];
}
- (void)onBlackListDeleted:(NSArray*)userIDList {
  [self note:"black_deleted" list:userIDList];
}
- (void)onFriendProfileChanged:(NSArray*)infoList {
  [self note:"changed" list:infoList];
}
- (void)onFriendApplicationListAdded:(NSArray*)applicationList {
  [self note:"applications" list:applicationList];
}
- (void)onFriendApplicationListDeleted:(NSArray*)userIDList {
  [self note:"applications_deleted" list:userIDList];
}
- (void)onFriendApplicationListRead {
  [self note:"applications_read" list:nil];
}
@end

@interface SignalingEventRecorder : NSObject <V2KEVSignalingListener> {
 @public
  std::vector<std::string>* events;
}
@end

@implementation SignalingEventRecorder
- (instancetype)init {
  self = [super init];
  events = new std::vector<std::string>();
  return self;
}
- (void)dealloc {
  delete events;
  [super dealloc];
}
static std::string Join(NSArray* list) {
  std::string joined = "[";
  for (NSString* item in list) joined += (joined.size() > 1 ? "," : "") + PrintableText(item);
  return joined + "]";
}
- (void)onReceiveNewInvitation:(NSString*)inviteID
                       inviter:(NSString*)inviter
                       groupID:(NSString*)groupID
                   inviteeList:(NSArray*)inviteeList
                          data:(NSString*)data {
  events->push_back("new " + PrintableText(inviteID) + " " + PrintableText(inviter) + " " + PrintableText(groupID) + " " + Join(inviteeList) +
                    " " + PrintableText(data));
}
- (void)onInviteeAccepted:(NSString*)inviteID invitee:(NSString*)invitee data:(NSString*)data {
  events->push_back("accepted " + PrintableText(inviteID) + " " + PrintableText(invitee) + " " + PrintableText(data));
}
- (void)onInviteeRejected:(NSString*)inviteID invitee:(NSString*)invitee data:(NSString*)data {
  events->push_back("rejected " + PrintableText(inviteID) + " " + PrintableText(invitee) + " " + PrintableText(data));
}
- (void)onInvitationCancelled:(NSString*)inviteID inviter:(NSString*)inviter data:(NSString*)data {
  events->push_back("cancelled " + PrintableText(inviteID) + " " + PrintableText(inviter) + " " + PrintableText(data));
}
- (void)onInvitationTimeout:(NSString*)inviteID inviteeList:(NSArray*)inviteeList {
  events->push_back("timeout " + PrintableText(inviteID) + " " + Join(inviteeList));
}
- (void)onInvitationModified:(NSString*)inviteID data:(NSString*)data {
  events->push_back("modified " + PrintableText(inviteID) + " " + PrintableText(data));
}
@end


// Records the profile, status and receive-option events of the SDK listener.
@interface UserEventRecorder : NSObject <V2KEVSDKListener> {
 @public
  std::vector<std::string> lines;
  bool on_main_queue;
}
@end

@implementation UserEventRecorder
- (instancetype)init {
  self = [super init];
  if (self != nil) on_main_queue = true;
  return self;
}
- (void)note:(std::string)line {
  on_main_queue = on_main_queue && platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
  lines.push_back(std::move(line));
}
- (void)onSelfInfoUpdated:(V2KEVUserFullInfo*)info {
  [self note:std::string("self ") + [[info nickName] UTF8String]];
}
- (void)onUserStatusChanged:(NSArray*)userStatusList {
  std::string line = "status";
  for (V2KEVUserStatus* status in userStatusList) {
    line += std::string(" ") + [[status userID] UTF8String] + ":" + std::to_string([status statusType]) + ":" +
            [[status customStatus] UTF8String];
  }
  [self note:line];
}
- (void)onUserInfoChanged:(NSArray*)userInfoList {
  std::string line = "users";
  for (V2KEVUserFullInfo* info in userInfoList) line += std::string(" ") + [[info userID] UTF8String];
  [self note:line];
}
- (void)onAllReceiveMessageOptChanged:(V2KEVReceiveMessageOptInfo*)info {
  [self note:"option " + std::to_string([info receiveOpt]) + " " + std::to_string([info startHour]) + " " +
             std::to_string([info duration])];
}
@end

namespace {

using nerova::testing::DrainMainQueue;

im::FriendInfo Friend(const std::string& user_id) {
  im::FriendInfo info;
  info.user_id = user_id;
  return info;
}

TEST(KEVRelationshipEventsTest, FriendshipEventsReachEachListenerOnceWithItsOwnList) {
  auto observer = std::make_shared<KEVEngineObserver>();
  FriendEventRecorder* set_style = [[[FriendEventRecorder alloc] init] autorelease];
  FriendEventRecorder* added = [[[FriendEventRecorder alloc] init] autorelease];
  observer->SetFriendListener(set_style);
  observer->AddFriendListener(added);
  observer->AddFriendListener(nil);  // ignored
  DrainMainQueue();

  observer->OnFriendListAdded({Friend("bob"), Friend("carol")});
  observer->OnFriendListDeleted({"bob", "", "carol"});
  observer->OnBlackListAdded({Friend("dave")});
  observer->OnBlackListDeleted({});
  observer->OnFriendInfoChanged({Friend("bob")});
  im::FriendApplication application;
  application.user_id = "erin";
  observer->OnFriendApplicationListAdded({application});
  observer->OnFriendApplicationListDeleted({"erin"});
  observer->OnFriendApplicationListRead();
  EXPECT_TRUE(set_style->events->empty());  // nothing before the main queue runs
  DrainMainQueue();

  const std::vector<std::string> expected = {"added bob carol",       "deleted bob carol", "black_added dave",
                                             "black_deleted",         "changed bob",       "applications erin",
                                             "applications_deleted erin", "applications_read"};
  for (FriendEventRecorder* recorder : {set_style, added}) {
    EXPECT_EQ(*recorder->events, expected);
    EXPECT_FALSE(recorder->off_main_queue);
  }
  // Equal contents, distinct array objects.
  EXPECT_TRUE([[set_style->lists objectAtIndex:0] isEqualToArray:[added->lists objectAtIndex:0]]);
  EXPECT_NE([set_style->lists objectAtIndex:0], [added->lists objectAtIndex:0]);

  // Setting nil removes only the set-style listener.
  observer->SetFriendListener(nil);
  observer->OnFriendApplicationListRead();
  DrainMainQueue();
  EXPECT_EQ(set_style->events->size(), expected.size());
  EXPECT_EQ(added->events->size(), expected.size() + 1);
  observer->RemoveFriendListener(added);
  observer->OnFriendApplicationListRead();
  DrainMainQueue();
  EXPECT_EQ(added->events->size(), expected.size() + 1);
}

TEST(KEVRelationshipEventsTest, SignalingEventsSkipEmptyInviteesAndGiveEmptyTextsAsNil) {
  auto observer = std::make_shared<KEVEngineObserver>();
  std::vector<bool> presence;
  observer->SetSignalingPresenceCallback([&presence](bool present) { presence.push_back(present); });
  SignalingEventRecorder* first = [[[SignalingEventRecorder alloc] init] autorelease];
  SignalingEventRecorder* second = [[[SignalingEventRecorder alloc] init] autorelease];
  observer->AddSignalingListener(first);
  observer->AddSignalingListener(second);
  DrainMainQueue();

  observer->OnReceiveNewInvitation("i1", "alice", "", {"bob", "", "carol"}, "ring");
  observer->OnInviteeAccepted("i1", "bob", "");
  observer->OnInviteeRejected("i1", "carol", "busy");
  observer->OnInvitationCancelled("i2", "alice", "");
  observer->OnInvitationTimeout("i3", {});
  observer->OnInvitationModified("i1", "video");
  DrainMainQueue();
  const std::vector<std::string> expected = {"new i1 alice (nil) [bob,carol] ring", "accepted i1 bob (nil)",
                                             "rejected i1 carol busy",             "cancelled i2 alice (nil)",
                                             "timeout i3 []",                      "modified i1 video"};
  EXPECT_EQ(*first->events, expected);
  EXPECT_EQ(*second->events, expected);

  // Signaling stays on until the last listener leaves; nil changes nothing.
  observer->RemoveSignalingListener(first);
  observer->RemoveSignalingListener(nil);
  observer->RemoveSignalingListener(second);
  DrainMainQueue();
  EXPECT_EQ(presence, (std::vector<bool>{true, true, true, false}));
}

TEST(KEVRelationshipEventsTest, ProfileStatusAndReceiveOptionEventsReachTheSDKListeners) {
  auto observer = std::make_shared<KEVEngineObserver>();
  UserEventRecorder* listener = [[[UserEventRecorder alloc] init] autorelease];
  observer->AddSDKListener(listener);
  DrainMainQueue();

  im::UserInfo self_info;
  self_info.user_id = "alice";
  self_info.nick_name = "Alice";
  observer->OnSelfInfoUpdated(self_info);
  im::UserStatus online;
  online.user_id = "bob";
  online.status_type = 1;
  online.custom_status = "busy";
  observer->OnUserStatusChanged({online});
  im::UserInfo carol;
  carol.user_id = "carol";
  observer->OnUserInfoChanged({carol, self_info});
  observer->OnAllReceiveMessageOptChanged(2, 22, 0, 0, 0, 3600);
  EXPECT_TRUE(listener->lines.empty());  // delivered on the main queue only
  DrainMainQueue();
  // The engine's option 2 is the interface's 1 (convertToOCMessageReceiveOption:).
  EXPECT_EQ(listener->lines, (std::vector<std::string>{"self Alice", "status bob:1:busy", "users carol alice",
                                                        "option 1 22 3600"}));
  EXPECT_TRUE(listener->on_main_queue);
  observer->RemoveSDKListener(listener);
}

}  // namespace
