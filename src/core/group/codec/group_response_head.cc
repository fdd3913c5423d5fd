/*
 * Carries the outcome of a group answer as a small dictionary, built in one place and read back by
 * two accessors, so that decoders can pass code and message on as one value.
 */
#include "core/group/codec/group_response_head.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"

base::Value GroupResult(uint32_t code, const std::string& message) {
  base::Value dict(base::Value::Type::DICTIONARY);
  dict.SetUint32Key("error_code", code);
  dict.SetStringKey("error_message", message);
  return dict;
}

// An empty body skips the parser and takes the same null path as a failed parse. Whenever the
// returned code is 0, |*reader| is set, and decoders rely on that to use it without a check.
base::Value ReadGroupResponseHead(const im::basic::NQCopyOnWriteBuffer& body, const char* function,
                                  std::unique_ptr<PbFieldReader>* reader) {
  *reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  if (*reader == nullptr) {
    Logger::Log(kLogError, "group_codec", function, __LINE__, kGroupDecodeFailedMessage);
    return GroupResult(kGroupDecodeFailedCode, kGroupDecodeFailedMessage);
  }
  if (std::shared_ptr<PbFieldReader> head = (*reader)->GetMessage(1)) {
    const uint32_t code = head->GetUint32(1);
    if (code != 0) {
      const std::string& message = head->GetString(2);
      Logger::Log(kLogError, "group_codec", function, __LINE__,
                  FormatString("error_code:%u|error_message:%s", code, message.c_str()));
      return GroupResult(code, message);
    }
  }
  return GroupResult(0, "OK");
}

// The dictionary holds the code unsigned while callers compare signed values, so 4294967295 comes
// back as -1.
int32_t GroupResultCode(const base::Value& result) {
  std::optional<uint32_t> code = result.FindUint32Key("error_code");
  return code ? static_cast<int32_t>(*code) : kGroupDecodeFailedCode;
}

std::string GroupResultMessage(const base::Value& result) {
  const std::string* message = result.FindStringKey("error_message");
  return message != nullptr ? *message : std::string();
}
