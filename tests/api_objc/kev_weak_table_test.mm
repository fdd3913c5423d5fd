// KEVWeakTable: members are held weakly; a member freed while registered is
// dropped from every table and never reached again; the class the app sees
// stays its own, and its own -dealloc still runs.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include "api/objc/KEVWeakTable.h"

static int g_deallocs = 0;

@interface WeakTableMember : NSObject {
  NSString* _name;
}
- (instancetype)initWithName:(NSString*)name;
@end

@implementation WeakTableMember
- (instancetype)initWithName:(NSString*)name {
  self = [super init];
  if (self != nil) _name = [name copy];
  return self;
}
- (void)dealloc {
  ++g_deallocs;
  [_name release];
  [super dealloc];
}
@end

// A subclass with a -dealloc of its own, added after its superclass was.
@interface WeakTableSubMember : WeakTableMember {
  NSMutableArray* _extra;
}
@end

@implementation WeakTableSubMember
- (instancetype)initWithName:(NSString*)name {
  self = [super initWithName:name];
  if (self != nil) _extra = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [_extra release];
  [super dealloc];
}
@end

namespace {

TEST(KEVWeakTableTest, AddRemoveOnceAndNil) {
  KEVWeakTable* table = [KEVWeakTable weakTable];
  WeakTableMember* a = [[[WeakTableMember alloc] initWithName:@"a"] autorelease];
  [table addObject:nil];
  [table addObject:a];
  [table addObject:a];
  EXPECT_EQ([table count], 1u);
  [table removeObject:a];
  EXPECT_EQ([table count], 0u);
  [table removeObject:a];  // not a member: nothing
  [table removeObject:nil];
  EXPECT_EQ([a class], [WeakTableMember class]);
  EXPECT_TRUE([a isMemberOfClass:[WeakTableMember class]]);
}

TEST(KEVWeakTableTest, MemberFreedWhileRegisteredLeavesEveryTable) {
  KEVWeakTable* first = [KEVWeakTable weakTable];
  KEVWeakTable* second = [KEVWeakTable weakTable];
  WeakTableMember* keep = [[WeakTableMember alloc] initWithName:@"keep"];
  WeakTableMember* gone = [[WeakTableMember alloc] initWithName:@"gone"];
  WeakTableSubMember* sub = [[WeakTableSubMember alloc] initWithName:@"sub"];
  for (KEVWeakTable* t in [NSArray arrayWithObjects:first, second, nil]) {
    [t addObject:keep];
    [t addObject:gone];
    [t addObject:sub];
  }
  int before = g_deallocs;
  [gone release];  // the table does not keep it alive
  [sub release];
  EXPECT_EQ(g_deallocs, before + 2);  // both -dealloc chains ran once
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  for (KEVWeakTable* t in [NSArray arrayWithObjects:first, second, nil]) {
    NSArray* live = [t allObjects];
    ASSERT_EQ([live count], 1u);
    EXPECT_EQ([live objectAtIndex:0], keep);
  }
  [pool release];  // the snapshots held |keep| until here
  [keep release];
  EXPECT_EQ([first count], 0u);
}

}  // namespace
