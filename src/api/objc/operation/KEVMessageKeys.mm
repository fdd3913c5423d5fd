#include "api/objc/operation/KEVMessageKeys.h"

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/value/V2KEVMessage.h"

bool KEVIsMessageWithHolder(id message) {
  return KEVIsKind(message, [V2KEVMessage class]) && [(V2KEVMessage*)message getMessage] != nil;
}

im::MessageKey KEVMessageKeyOf(V2KEVMessage* message) {
  KEVMessage* holder = [message getMessage];
  if (holder == nil) return im::MessageKey();
  return [holder getMessageKey];
}

std::vector<im::MessageKey> KEVMessageKeysOf(NSArray* messages) {
  std::vector<im::MessageKey> keys;
  for (id message in messages) {
    if (KEVIsKind(message, [V2KEVMessage class])) keys.push_back(KEVMessageKeyOf(message));
  }
  return keys;
}

std::unique_ptr<im::Message> KEVNativeMessageOf(V2KEVMessage* message) {
  return [KEVConvert convertToNativeMessage:[message getMessage]];
}
