// KEVTextElem: the holder of a text element (type 1).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_TEXT_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_TEXT_ELEM_H_

#import <Foundation/Foundation.h>

#include <string>

#include "api/objc/holder/KEVElem.h"

@interface KEVTextElem : KEVElem {
  NSString* _text;
}

@property(nonatomic, retain) NSString* text;

// A text element of |content| (read up to its first zero byte), as
// KEVConvert's convertToOCTextElement: makes it, owned by the caller.
- (instancetype)initWithNativeText:(const std::string&)content;

@end

// The text of |element| when it is a text element holder, else nil; read
// without a message send (for the conversions that run per received message).
NSString* KEVTextElemText(id element);

#endif  // NEROVA_API_OBJC_HOLDER_KEV_TEXT_ELEM_H_
