// KEVEngineObserver's group events, fed directly with engine records: what
// each listener receives and in which order across listeners and members,
// the conversions particular to the group events (operator and members,
// application results, attributes with empty values, counters, deleted
// topics), the ignored events, and the set-style group listener.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVEngineObserver.h"
#include "api/objc/listener/V2KEVGroupListener.h"
#include "api/objc/value/V2KEVGroupChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVTopicInfo.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_objc/main_queue_drain.h"

// Writes one line per call, prefixed with its name, into a shared log.
@interface GroupEventLog : NSObject <V2KEVGroupListener> {
 @public
  std::vector<std::string>* lines;
  NSString* name;
  bool off_main_queue;
  NSMutableArray* arrays;  // the member arrays received
}
@end

@implementation GroupEventLog
- (instancetype)init {
  self = [super init];
  if (self != nil) arrays = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [arrays release];
  [name release];
  [super dealloc];
}
- (void)add:(NSString*)line {
  if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) off_main_queue = true;
  lines->push_back([[NSString stringWithFormat:@"%@: %@", name, line] UTF8String]);
}
- (NSString*)ids:(NSArray*)members {
  [arrays addObject:members];
  NSMutableArray* ids = [NSMutableArray array];
  for (V2KEVGroupMemberInfo* member in members) [ids addObject:[member userID]];
  return [ids componentsJoinedByString:@","];
}
- (void)onMemberEnter:(NSString*)groupID memberList:(NSArray*)memberList {
  [self add:[NSString stringWithFormat:@"enter %@ %@", groupID, [self ids:memberList]]];
}
- (void)onMemberLeave:(NSString*)groupID member:(V2KEVGroupMemberInfo*)member {
  [self add:[NSString stringWithFormat:@"leave %@ %@", groupID, [member userID]]];
}
- (void)onMemberInvited:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList {
  [self add:[NSString stringWithFormat:@"invited %@ by %@: %@", groupID, [opUser userID], [self ids:memberList]]];
}
- (void)onMemberKicked:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList {
  [self add:[NSString stringWithFormat:@"kicked %@ by %@: %@", groupID, [opUser userID], [self ids:memberList]]];
}
- (void)onGrantAdministrator:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList {
  [self add:[NSString stringWithFormat:@"grant %@ by %@: %@", groupID, [opUser userID], [self ids:memberList]]];
}
- (void)onGroupInfoChanged:(NSString*)groupID changeInfoList:(NSArray*)changeInfoList {
  V2KEVGroupChangeInfo* first = [changeInfoList firstObject];
  [self add:[NSString stringWithFormat:@"info %@ %lu first %@", groupID, (unsigned long)[changeInfoList count],
                                       [first value]]];
}
- (void)onGroupAttributeChanged:(NSString*)groupID attributes:(NSDictionary*)attributes {
  NSArray* keys = [[attributes allKeys] sortedArrayUsingSelector:@selector(compare:)];
  NSMutableArray* pairs = [NSMutableArray array];
  for (NSString* key in keys) {
    [pairs addObject:[NSString stringWithFormat:@"%@=[%@]", key, [attributes objectForKey:key]]];
  }
  [self add:[NSString stringWithFormat:@"attributes %@ %@", groupID, [pairs componentsJoinedByString:@" "]]];
}
- (void)onMemberInfoChanged:(NSString*)groupID changeInfoList:(NSArray*)changeInfoList {
  V2KEVGroupMemberChangeInfo* first = [changeInfoList firstObject];
  [self add:[NSString stringWithFormat:@"member info %@ %@ muted %u", groupID, [first userID], [first muteTime]]];
}
- (void)onReceiveJoinApplication:(NSString*)groupID member:(V2KEVGroupMemberInfo*)member opReason:(NSString*)opReason {
  [self add:[NSString stringWithFormat:@"application %@ %@ %@", groupID, [member userID], opReason]];
}
- (void)onApplicationProcessed:(NSString*)groupID
                        opUser:(V2KEVGroupMemberInfo*)opUser
                      opResult:(BOOL)isAgreeJoin
                      opReason:(NSString*)opReason {
  [self add:[NSString stringWithFormat:@"processed %@ by %@ %s %@", groupID, [opUser userID],
                                       isAgreeJoin ? "yes" : "no", opReason]];
}
- (void)onGroupDismissed:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser {
  [self add:[NSString stringWithFormat:@"dismissed %@ by %@", groupID, [opUser userID]]];
}
- (void)onQuitFromGroup:(NSString*)groupID {
  [self add:[NSString stringWithFormat:@"quit %@", groupID]];
}
- (void)onReceiveRESTCustomData:(NSString*)groupID data:(NSData*)data {
  [self add:[NSString stringWithFormat:@"custom %@ %lu bytes", groupID, (unsigned long)[data length]]];
}
- (void)onTopicDeleted:(NSString*)groupID topicIDList:(NSArray*)topicIDList {
  [self add:[NSString stringWithFormat:@"topics deleted %@ %@", groupID, [topicIDList componentsJoinedByString:@","]]];
}
- (void)onTopicChanged:(NSString*)groupID topicInfo:(V2KEVTopicInfo*)topicInfo {
  [self add:[NSString stringWithFormat:@"topic %@ %@ draft %@", groupID, [topicInfo topicName], [topicInfo draftText]]];
}
- (void)onGroupCounterChanged:(NSString*)groupID key:(NSString*)key newValue:(int64_t)newValue {
  [self add:[NSString stringWithFormat:@"counter %@ %@=%lld", groupID, key, (long long)newValue]];
}
@end

namespace {

using nerova::testing::DrainMainQueue;

im::GroupMemberInfo Member(const std::string& user_id) {
  im::GroupMemberInfo member;
  member.user_id = user_id;
  return member;
}

class KEVGroupEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer_ = std::make_shared<KEVEngineObserver>();
    first_ = Listener(@"first");
    second_ = Listener(@"second");
  }
  void TearDown() override {
    DrainMainQueue();
    [first_ release];
    [second_ release];
  }
  GroupEventLog* Listener(NSString* name) {
    GroupEventLog* log = [[GroupEventLog alloc] init];
    log->lines = &lines_;
    log->name = [name retain];
    return log;
  }

  std::shared_ptr<KEVEngineObserver> observer_;
  GroupEventLog* first_ = nil;
  GroupEventLog* second_ = nil;
  std::vector<std::string> lines_;
};

TEST_F(KEVGroupEventsTest, MemberEventsReachEveryListenerWithItsOwnCopyOfTheMembers) {
  observer_->AddGroupListener(first_);
  observer_->AddGroupListener(second_);
  observer_->OnMemberInvited("g", Member("alice"), {Member("bob"), Member("carol")});
  observer_->OnMemberLeave("g", Member("bob"));
  observer_->OnGrantAdministrator("g", Member("alice"), {Member("carol")});
  observer_->OnMemberEnter("", {Member("dave")});
  EXPECT_TRUE(lines_.empty()) << "nothing runs before the main queue does";
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "first: invited g by alice: bob,carol", "second: invited g by alice: bob,carol",
                        "first: leave g bob", "second: leave g bob", "first: grant g by alice: carol",
                        "second: grant g by alice: carol",
                        // An empty group ID is nil.
                        "first: enter (null) dave", "second: enter (null) dave"}));
  EXPECT_FALSE(first_->off_main_queue);
  ASSERT_EQ([first_->arrays count], 3u);
  EXPECT_NE([first_->arrays objectAtIndex:0], [second_->arrays objectAtIndex:0]);
  EXPECT_FALSE([[first_->arrays objectAtIndex:0] isKindOfClass:[NSMutableArray class]]);
}

TEST_F(KEVGroupEventsTest, InvitationsForAnAdministratorAreJoinApplicationsPerListenerThenPerMember) {
  observer_->AddGroupListener(first_);
  observer_->AddGroupListener(second_);
  observer_->OnReceiveGroupApplication(3, "g", Member("alice"), {Member("bob"), Member("carol")}, "welcome");
  // Other kinds and the notices the interface does not forward post nothing.
  observer_->OnReceiveGroupApplication(2, "g", Member("alice"), {Member("dave")}, "no");
  observer_->OnGroupReservedNotice("g", Member("alice"), {Member("dave")}, "data");
  observer_->OnGroupCounterDeleted("g", {"k"});
  observer_->OnGroupMessageNotice(nullptr);
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"first: application g bob welcome", "first: application g carol welcome",
                                              "second: application g bob welcome",
                                              "second: application g carol welcome"}));
}

TEST_F(KEVGroupEventsTest, ConversionsParticularToTheGroupEvents) {
  observer_->AddGroupListener(first_);
  uint32_t agreed = 1;
  uint32_t refused = 2;
  observer_->OnApplicationProcessed("g", Member("alice"), agreed, "ok");
  observer_->OnApplicationProcessed("g", Member("alice"), refused, "");
  observer_->OnGroupAttributeChanged("g", {{"a", "1"}, {"empty", ""}, {"", "lost"}}, {}, {});
  observer_->OnGroupCounterChanged("g", {{"likes", -3}, {"views", 5000000000}});
  observer_->OnTopicDeleted("@QRV#_c", {"", "@QRV#_c@TOPIC#_1", "@QRV#_c@TOPIC#_2"});
  im::GroupInfoChangeItem rename;
  rename.change_type = 1;
  rename.value = "renamed";
  observer_->OnGroupInfoChanged("g", {rename, im::GroupInfoChangeItem()});
  im::GroupMemberInfoChangeItem muted;
  muted.user_id = "bob";
  muted.shutup_time = 60;
  observer_->OnMemberInfoChanged("g", {muted});
  observer_->OnReceiveRESTCustomData("g", std::string("\0\1\2", 3));
  im::GroupTopicInfo topic;
  topic.topic_info.group_name = "news";
  observer_->OnTopicChanged("@QRV#_c", topic);
  observer_->OnGroupDismissed("g", Member("alice"));
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"first: processed g by alice yes ok",
                                              "first: processed g by alice no (null)",
                                              "first: attributes g a=[1] empty=[]",
                                              "first: counter g likes=-3", "first: counter g views=5000000000",
                                              "first: topics deleted @QRV#_c @QRV#_c@TOPIC#_1,@QRV#_c@TOPIC#_2",
                                              "first: info g 2 first renamed", "first: member info g bob muted 60",
                                              "first: custom g 3 bytes", "first: topic @QRV#_c news draft (null)",
                                              "first: dismissed g by alice"}));
}

TEST_F(KEVGroupEventsTest, TheSetStyleListenerReplacesOnlyTheOneSetBefore) {
  observer_->AddGroupListener(first_);
  observer_->SetGroupListener(second_);
  GroupEventLog* third = Listener(@"third");
  observer_->SetGroupListener(third);
  observer_->OnQuitFromGroup("g");
  observer_->RemoveGroupListener(first_);
  observer_->SetGroupListener(nil);
  observer_->OnQuitFromGroup("h");
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"first: quit g", "third: quit g"}));
  [third release];
}

TEST_F(KEVGroupEventsTest, AListenerFreedWhileRegisteredIsNotCalled) {
  GroupEventLog* gone = Listener(@"gone");
  observer_->AddGroupListener(gone);
  observer_->AddGroupListener(first_);
  DrainMainQueue();
  [gone release];
  observer_->OnQuitFromGroup("g");
  DrainMainQueue();
  EXPECT_EQ(lines_, std::vector<std::string>{"first: quit g"});
}

}  // namespace
