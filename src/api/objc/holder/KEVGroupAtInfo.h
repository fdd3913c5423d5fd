// KEVGroupAtInfo: one @-mention of the login user in a group conversation:
// the sequence of the message that holds it and its kind (0 none, 1 at me,
// 2 at all, 3 at all and at me). One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_AT_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_AT_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVGroupAtInfo : NSObject {
  uint64_t _seq;
  NSInteger _atType;
}

@property(nonatomic, assign) uint64_t seq;
@property(nonatomic, assign) NSInteger atType;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_AT_INFO_H_
