/*
 * Builds the outcome dictionary and reads the nested result code for the codecs that decode login
 * answers.
 */
#include "core/engine/login/codec/login_answer_result.h"

#include <memory>
#include <string>

#include "core/foundation/pb/pb_field_reader.h"

base::Value LoginAnswerResult::Make(uint32_t code, std::string_view message) {
  base::Value result(base::Value::Type::DICTIONARY);
  result.SetUint32Key(kErrorCodeKey, code);
  // The view is copied into a string, so the message need not outlive the call.
  result.SetStringKey(kErrorMessageKey, std::string(message));
  return result;
}

uint32_t LoginAnswerResult::ResultCode(PbFieldReader* reader) {
  std::shared_ptr<PbFieldReader> head = reader->GetMessage(1);
  return head ? head->GetUint32(1) : 0;
}
