// KEVGroupChangeInfo: one changed group field of a group tips element: the
// engine's change type (1 name ... 12 invite approve option) and the new
// value as text, flag or number. Kept by V2KEVGroupChangeInfo. One thread
// at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_CHANGE_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_CHANGE_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVGroupChangeInfo : NSObject {
  int _nativeType;
  NSString* _value;
  NSString* _key;
  BOOL _boolValue;
  uint32_t _intValue;
}

@property(nonatomic, assign) int nativeType;
@property(nonatomic, retain) NSString* value;
@property(nonatomic, retain) NSString* key;
@property(nonatomic, assign) BOOL boolValue;
@property(nonatomic, assign) uint32_t intValue;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_CHANGE_INFO_H_
