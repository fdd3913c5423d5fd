// V2KEVElem: the app's view of one element of a message, and the base of the
// view of each element kind. It keeps one element holder (KEVElem or a kind
// of it) and forwards to it, so every view of the same holder shows the same
// state. From an element the app walks to the next one of its message
// (nextElem) and appends text, custom, face or location elements to the
// message (appendElem:). One thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_ELEM_H_

#import <Foundation/Foundation.h>

@class KEVElem;

@interface V2KEVElem : NSObject {
  KEVElem* _elem;
}

// Keeps |element| (nil too) without copying it.
- (instancetype)initWithElement:(KEVElem*)element;
- (KEVElem*)getElement;

// The element after this one in its message, as the view of its kind; nil
// at the end or when the message is gone.
- (V2KEVElem*)nextElem;
// Appends |elem| to this element's message. Refused with a log line (and no
// change) when |elem| is nil, when this element belongs to no message, or
// when |elem| is not a text, custom, face or location element.
- (void)appendElem:(V2KEVElem*)elem;

// The view of |element| by its kind (a plain V2KEVElem for other kinds).
+ (V2KEVElem*)elemWithHolder:(KEVElem*)element;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_ELEM_H_
