// The engine message a V2KEVMessage keeps in |obj_ptr|: a read-only im::Message
// shared by every copy of the value (obj_ptr points at a heap-held
// shared_ptr<const im::Message>). Nothing writes a kept record: turning a value
// back into an engine message starts from a clone of it, so sharing is safe and
// a value's copy or a received message's conversion copies no engine message.
#ifndef NEROVA_API_CPP_VALUES_MESSAGE_RECORD_H_
#define NEROVA_API_CPP_VALUES_MESSAGE_RECORD_H_

#include <memory>

#include "core/model/message/message.h"
#include "nerova/V2KEVMessage.h"

// The record |message| keeps, or null.
const im::Message* MessageRecordOf(const V2KEVMessage& message);
// Replaces the record of |message| with |record| (null drops it).
void KeepMessageRecord(V2KEVMessage* message, std::shared_ptr<const im::Message> record);

#endif  // NEROVA_API_CPP_VALUES_MESSAGE_RECORD_H_
