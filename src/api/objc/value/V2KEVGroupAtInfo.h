// V2KEVGroupAtInfo: one @-mention of the login user in a group
// conversation: the sequence of its message and its kind (1 at me, 2 at
// all, 3 both). Forwards to its KEVGroupAtInfo holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_AT_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_AT_INFO_H_

#import <Foundation/Foundation.h>

@class KEVGroupAtInfo;

@interface V2KEVGroupAtInfo : NSObject {
  KEVGroupAtInfo* _groupAtInfo;
}

@property(nonatomic, readonly) uint64_t seq;
@property(nonatomic, readonly) NSInteger atType;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithGroupAtInfo:(KEVGroupAtInfo*)holder;
- (KEVGroupAtInfo*)getGroupAtInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_AT_INFO_H_
