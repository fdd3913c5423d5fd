// ExtNotifyNamesUserMessage: whether a change notification of extensions or
// reactions may touch the message |key| names. A C2C key must have the
// logged-in user as its sender or receiver; a group key needs a group ID,
// and when the notification came as a group message, that group's (or, for
// a topic, its community's) ID. Logic thread (reads the login's tiny ID).
#ifndef NEROVA_CORE_MESSAGE_EXTENSION_EXT_NOTIFY_SCOPE_H_
#define NEROVA_CORE_MESSAGE_EXTENSION_EXT_NOTIFY_SCOPE_H_

#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

bool ExtNotifyNamesUserMessage(const im::Message& carrier, const im::MessageKey& key);

#endif  // NEROVA_CORE_MESSAGE_EXTENSION_EXT_NOTIFY_SCOPE_H_
