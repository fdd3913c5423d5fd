// KEVFriendApplication: the holder of one friend application, kept by
// V2KEVFriendApplication: who applied (or to whom), when, from where, with
// what words, and the raw engine type (1 come in, 2 send out, 3 both; 3
// for a new holder). Plain storage; one thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_FRIEND_APPLICATION_H_
#define NEROVA_API_OBJC_HOLDER_KEV_FRIEND_APPLICATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVFriendApplication : NSObject {
  NSString* _userID;
  NSString* _nickName;
  NSString* _faceUrl;
  uint64_t _addTime;
  NSString* _addSource;
  NSString* _addWording;
  int32_t _type;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* faceUrl;
@property(nonatomic, assign) uint64_t addTime;
@property(nonatomic, retain) NSString* addSource;
@property(nonatomic, retain) NSString* addWording;
@property(nonatomic, assign) int32_t type;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_FRIEND_APPLICATION_H_
