// V2KEVGroupChangeInfo: one changed group field as the app sees it.
// Forwards to its KEVGroupChangeInfo holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_CHANGE_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_CHANGE_INFO_H_

#import <Foundation/Foundation.h>

@class KEVGroupChangeInfo;

@interface V2KEVGroupChangeInfo : NSObject {
  KEVGroupChangeInfo* _changeInfo;
}

@property(nonatomic, readonly) NSInteger type;
@property(nonatomic, readonly) NSString* value;
@property(nonatomic, readonly) NSString* key;
@property(nonatomic, readonly) BOOL boolValue;
@property(nonatomic, readonly) uint32_t intValue;

// Read-only to the app's eye, but writable through the holder, as the
// library's conversions and an app's own tips views may fill one.
- (void)setType:(NSInteger)type;
- (void)setValue:(NSString*)value;
- (void)setKey:(NSString*)key;
- (void)setBoolValue:(BOOL)boolValue;
- (void)setIntValue:(uint32_t)intValue;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithGroupChangeInfo:(KEVGroupChangeInfo*)holder;
- (KEVGroupChangeInfo*)getGroupChangeInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_CHANGE_INFO_H_
