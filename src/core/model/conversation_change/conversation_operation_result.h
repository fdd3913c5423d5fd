// im::ConversationOperationResult: the outcome for one conversation of a batch
// conversation operation. A plain value type.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_OPERATION_RESULT_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_OPERATION_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/conversation_change/conversation_item.h"

namespace im {

class NEROVA_CORE_API ConversationOperationResult {
 public:
  ConversationOperationResult();
  ConversationOperationResult(const ConversationOperationResult&);
  ConversationOperationResult(ConversationOperationResult&&) noexcept;
  ConversationOperationResult& operator=(const ConversationOperationResult&);
  ConversationOperationResult& operator=(ConversationOperationResult&&) noexcept;
  virtual ~ConversationOperationResult();

  // The conversation the result is about.
  ConversationItem conversation_item;
  // 0 success.
  int64_t result_code = 0;
  std::string result_info;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_OPERATION_RESULT_H_
