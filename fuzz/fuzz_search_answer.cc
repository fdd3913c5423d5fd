// Cloud search answers of arbitrary bytes, read as they come and as the
// conversation entry of an answer (so the fuzzer reaches the messages
// without learning the wrapper). Nothing may read outside its input, no
// answer may yield more than its caps, and a failure carries no results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/foundation/log/logger.h"
#include "core/message/search/message_search_codec.h"

namespace {

uint64_t SelfTinyID() { return 10001; }

void Check(const CloudSearchAnswer& answer) {
  if (answer.conversations.size() > MessageSearchCodec::kMaxConversations) std::abort();
  if (answer.messages.size() > MessageSearchCodec::kMaxMessages) std::abort();
  if (answer.code != 0 && (!answer.conversations.empty() || !answer.messages.empty())) std::abort();
  for (const auto& item : answer.conversations) {
    if (item.conversation_id.empty() || (item.conversation_type != 1 && item.conversation_type != 2)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Logger::GetInstance()->SetConsoleLogEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  MessageSearchCodec codec(&SelfTinyID);
  Check(codec.DecodeResponse(im::basic::NQCopyOnWriteBuffer(data, size)));
  // Field 4 of an answer holding the bytes.
  std::string wrapped("\x22", 1);
  size_t length = size;
  while (length >= 0x80) {
    wrapped.push_back(static_cast<char>(length | 0x80));
    length >>= 7;
  }
  wrapped.push_back(static_cast<char>(length));
  wrapped.append(reinterpret_cast<const char*>(data), size);
  Check(codec.DecodeResponse(im::basic::NQCopyOnWriteBuffer(wrapped.data(), wrapped.size())));
  return 0;
}
