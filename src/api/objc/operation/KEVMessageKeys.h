// The engine keys of the app's messages, as the message operations pass
// them: a V2KEVMessage's holder key (an all-empty key when the message has
// no holder). Any thread; stateless.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_MESSAGE_KEYS_H_
#define NEROVA_API_OBJC_OPERATION_KEV_MESSAGE_KEYS_H_

#import <Foundation/Foundation.h>

#include <memory>
#include <vector>

#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

@class V2KEVMessage;

// A message the operations can read: a V2KEVMessage with its holder. Another
// class (or a message without holder) counts as no message.
bool KEVIsMessageWithHolder(id message);

im::MessageKey KEVMessageKeyOf(V2KEVMessage* message);
// The keys of the array's V2KEVMessage elements in enumeration order;
// elements of another class are skipped.
std::vector<im::MessageKey> KEVMessageKeysOf(NSArray* messages);
// The engine message of |message|'s holder (null without a holder).
std::unique_ptr<im::Message> KEVNativeMessageOf(V2KEVMessage* message);

#endif  // NEROVA_API_OBJC_OPERATION_KEV_MESSAGE_KEYS_H_
