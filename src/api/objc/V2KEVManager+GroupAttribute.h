// V2KEVManager (GroupAttribute): the small key/value data a group carries on
// the server: attributes (text to text), counters (text to signed 64-bit)
// and the number of members online. The engine limits how often these may
// be written and read (8511 or 8516 over the limit).
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_ATTRIBUTE_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_ATTRIBUTE_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager.h"

// NSString to NSString; attributes with an empty value are left out.
typedef void (^V2KEVGroupAttributeListSucc)(NSMutableDictionary* groupAttributeList);
// NSString to NSNumber (long long).
typedef void (^V2KEVGroupCounterResultSucc)(NSMutableDictionary* groupCounters);
typedef void (^V2KEVGroupOnlineMemberCountSucc)(NSInteger count);

@interface V2KEVManager (GroupAttribute)

// Replaces every attribute of the group.
- (void)initGroupAttributes:(NSString*)groupID
                 attributes:(NSDictionary*)attributes
                       succ:(V2KEVSucc)succ
                       fail:(V2KEVFail)fail;
- (void)setGroupAttributes:(NSString*)groupID
                attributes:(NSDictionary*)attributes
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail;
// nil or empty |keys|: every attribute.
- (void)deleteGroupAttributes:(NSString*)groupID keys:(NSArray*)keys succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)getGroupAttributes:(NSString*)groupID
                      keys:(NSArray*)keys
                      succ:(V2KEVGroupAttributeListSucc)succ
                      fail:(V2KEVFail)fail;

// |counters|: NSString to NSNumber.
- (void)setGroupCounters:(NSString*)groupID
                counters:(NSDictionary*)counters
                    succ:(V2KEVGroupCounterResultSucc)succ
                    fail:(V2KEVFail)fail;
// nil or empty |keys|: every counter; duplicate keys count once.
- (void)getGroupCounters:(NSString*)groupID
                    keys:(NSArray*)keys
                    succ:(V2KEVGroupCounterResultSucc)succ
                    fail:(V2KEVFail)fail;
- (void)increaseGroupCounter:(NSString*)groupID
                         key:(NSString*)key
                       value:(NSInteger)value
                        succ:(V2KEVGroupCounterResultSucc)succ
                        fail:(V2KEVFail)fail;
- (void)decreaseGroupCounter:(NSString*)groupID
                         key:(NSString*)key
                       value:(NSInteger)value
                        succ:(V2KEVGroupCounterResultSucc)succ
                        fail:(V2KEVFail)fail;

- (void)getGroupOnlineMemberCount:(NSString*)groupID
                             succ:(V2KEVGroupOnlineMemberCountSucc)succ
                             fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_ATTRIBUTE_H_
