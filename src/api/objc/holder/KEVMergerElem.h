// KEVMergerElem: the holder of a merger element (type 10): a list of
// messages relayed as one, with its title and abstracts.
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MERGER_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MERGER_ELEM_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/holder/KEVElem.h"

@interface KEVMergerElem : KEVElem {
  NSString* _title;
  NSString* _compatibleText;
  NSArray* _abstractList;
  NSString* _relayPbKey;
  NSString* _relayJsonKey;
  NSData* _relayBuffer;
  uint32_t _messageNumber;
  NSArray* _messageList;
  BOOL _layerOverLimit;
}

@property(nonatomic, retain) NSString* title;
@property(nonatomic, retain) NSString* compatibleText;
@property(nonatomic, retain) NSArray* abstractList;  // of NSString
@property(nonatomic, retain) NSString* relayPbKey;
@property(nonatomic, retain) NSString* relayJsonKey;
@property(nonatomic, retain) NSData* relayBuffer;
@property(nonatomic, assign) uint32_t messageNumber;
@property(nonatomic, retain) NSArray* messageList;  // of KEVMessage
@property(nonatomic, assign) BOOL layerOverLimit;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MERGER_ELEM_H_
