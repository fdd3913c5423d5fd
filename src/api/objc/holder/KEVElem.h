// KEVElem: the holder of one message element on the Objective-C side, and
// the base of the holders of each element kind. It keeps the engine's
// element type, the message that owns it (weakly), a copy of that message's
// key taken when the element was added, and its position in the message.
//
// The owner is a weak reference of our own: the runtime here has no zeroing
// weak references, so the owning KEVMessage clears the owner of every
// element that names it when it is freed (see KEVMessage), and an element
// that is freed first leaves its owner's list. A freed owner therefore reads
// as nil, never as a dangling pointer.
//
// Threads: one at a time (built on the engine's thread, then handed to the
// main queue). Owned by the message's element array and by the public
// wrappers (V2KEVElem) that hold it.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_ELEM_H_

#import <Foundation/Foundation.h>

#include "core/model/message/message_key.h"

@class KEVMessage;

@interface KEVElem : NSObject {
  int _nativeElementType;
  KEVMessage* _message;  // weak: cleared by the owner's dealloc
  im::MessageKey* _messageKey;
  NSUInteger _elementIndex;
}

// 0 base, 1 text, 2 custom, 3 image, 4 sound, 5 video, 6 file, 7 location,
// 8 face, 9 group tips, 10 merger; set by each kind's init.
@property(nonatomic, readonly) int nativeElementType;
@property(nonatomic, assign) NSUInteger elementIndex;

// The owning message, or nil (never set, or freed since).
- (KEVMessage*)message;
// Makes |message| the owner (nil: none); the old owner forgets the element.
- (void)setMessage:(KEVMessage*)message;
- (im::MessageKey)messageKey;
- (void)setMessageKey:(const im::MessageKey&)key;

// For the kinds' init: sets the type.
- (instancetype)initWithElementType:(int)type;

@end

// The element's type, read without a message send (for the conversions that
// run per received message).
int KEVElemType(KEVElem* element);
// As -message, without the message send.
KEVMessage* KEVElemOwner(KEVElem* element);
// For the owner's dealloc: the element names no owner any more, and the
// owner, which is going, is not told.
void KEVElemForgetOwner(KEVElem* element);

// For a message holder taking a new element: records |message| as the
// owner, with |key| and |index|, as setMessage:, setMessageKey: and
// setElementIndex: do, in one call. The message records the element itself
// (attachOwnedElement:). An element that already names an owner leaves it
// first, as setMessage: has it do.
void KEVElemJoinMessage(KEVElem* element, KEVMessage* message, const im::MessageKey& key, NSUInteger index);

#endif  // NEROVA_API_OBJC_HOLDER_KEV_ELEM_H_
