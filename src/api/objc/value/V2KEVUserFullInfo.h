// V2KEVUserFullInfo: a user's whole profile as the app sees it (the fields
// of V2KEVUserInfo and the signature, gender, role, level, allow type,
// custom data and birthday). Forwards to its KEVUserFullInfo holder; one
// thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_USER_FULL_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_USER_FULL_INFO_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVUserInfo.h"


@interface V2KEVUserFullInfo : V2KEVUserInfo

@property(nonatomic, retain) NSString* selfSignature;
@property(nonatomic, assign) NSInteger gender;
@property(nonatomic, assign) uint32_t role;
@property(nonatomic, assign) uint32_t level;
@property(nonatomic, assign) NSInteger allowType;
@property(nonatomic, retain) NSDictionary* customInfo;
@property(nonatomic, assign) uint32_t birthday;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_USER_FULL_INFO_H_
