// Conversions between the engine's im:: values and the interface's values
// for messages, strings and string lists, login status and log level. Pure
// functions: any thread, no shared state (ConvertToIMMessage reads the login
// user's ID from the engine for an incoming one-to-one message).
#ifndef NEROVA_API_CPP_CONVERT_MESSAGE_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_MESSAGE_CONVERT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVManager.h"
#include "nerova/V2KEVMessage.h"

V2KEVString ConvertToV2KEVString(const std::string& bytes);
std::string ConvertToStdString(const V2KEVString& text);
// Up to the first NUL, as the factories take their texts.
std::string ConvertToStdStringUntilNul(const V2KEVString& text);
std::string ConvertToStdString(const V2KEVBuffer& buffer);
V2KEVBuffer ConvertToV2KEVBuffer(const std::string& bytes);
std::vector<std::string> ConvertToStdStringVector(const NQV2KEVStringVector& list);
NQV2KEVStringVector ConvertToNQV2KEVStringVector(const std::vector<std::string>& list);

// Mentions in list order: kNerova_MesssageAtALL mentions everyone, empty
// entries are skipped.
std::vector<im::MessageGroupAtInfo> ConvertToIMGroupAtInfoList(const NQV2KEVStringVector& list);

// No message gives a default V2KEVMessage; else the value keeps a clone.
V2KEVMessage ConvertToV2KEVMessage(const im::Message* message);
// The same into |out|, a default-constructed message.
void ConvertToV2KEVMessage(const im::Message* message, V2KEVMessage* out);
// The same, keeping |message| itself as the value's record instead of a
// clone: for a message that nobody changes any more (the engine's copy of a
// received message for its observers).
void ConvertToV2KEVMessage(std::shared_ptr<const im::Message> message, V2KEVMessage* out);
// Starts from the kept clone (or a new message) and writes the public fields
// over it.
std::unique_ptr<im::Message> ConvertToIMMessage(const V2KEVMessage& message);

// The engine's form of one element: for sound, video, file and merger
// elements a copy of the kept engine element (or a new one) with the public
// fields written over it; a bare element for an unknown kind.
std::unique_ptr<im::MessageBaseElement> ConvertToIMElement(const V2KEVElem& element);

// Engine 1 to 3 kept, everything else (logging out included) logged out.
V2KEVLoginStatus ConvertToV2KEVLoginStatus(uint32_t status);
// 0 none, 1, 3 to 6 kept; 2 and above 6 none.
int32_t ConvertToIMLogLevel(int32_t level);

#endif  // NEROVA_API_CPP_CONVERT_MESSAGE_CONVERT_H_
