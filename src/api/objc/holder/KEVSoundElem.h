// KEVSoundElem: the holder of a sound element (type 4).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_SOUND_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_SOUND_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVSoundElem : KEVElem {
  NSString* _path;
  NSString* _uuid;
  NSString* _url;
  int _dataSize;
  int _duration;
  int _businessId;
}

@property(nonatomic, retain) NSString* path;
@property(nonatomic, retain) NSString* uuid;
@property(nonatomic, retain) NSString* url;
@property(nonatomic, assign) int dataSize;  // bytes
@property(nonatomic, assign) int duration;  // seconds
@property(nonatomic, assign) int businessId;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_SOUND_ELEM_H_
