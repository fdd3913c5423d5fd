// Arbitrary bytes as the answers of the chat-room member commands and of a
// long poll. Nothing may read outside its input; an answer either decodes
// or fails with its code, and every record decoded stems from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/group/chatroom/av_chat_room_codec.h"
#include "core/group/codec/group_response_head.h"
#include "core/message/longpoll/message_long_polling_codec.h"

namespace {

uint64_t SelfTinyID() { return 10001; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const im::basic::NQCopyOnWriteBuffer body(data, size);
  const AVChatRoomCodec codec;

  bool last_page = false;
  uint32_t next_start = 0;
  uint32_t interval = 0;
  std::vector<im::GroupMemberInfo> recent;
  base::Value result = codec.DecodeGetRecentMemberResponse(body, &last_page, &next_start, &interval, &recent);
  // A failed decode must not leave a partial list behind.
  if (GroupResultCode(result) != 0 && !recent.empty()) std::abort();
  // Each record needs at least one byte of input, so more records than bytes means some were made
  // up.
  if (recent.size() > size) std::abort();

  uint32_t count = 0;
  uint32_t second = 0;
  // No result is checked here; the call only has to get through any bytes without a bad read.
  codec.DecodeGetOnlineMemberCountResponse(body, &count, &second);

  std::vector<im::GroupMemberInfo> page;
  uint64_t next_sequence = 0;
  result = codec.DecodeGetGroupMemberListResponse(body, "g", &page, &next_sequence);
  if (GroupResultCode(result) != 0 && !page.empty()) std::abort();
  for (const im::GroupMemberInfo& member : page) {
    // The group ID comes from the caller's argument, not from the body, so every member must carry
    // "g".
    if (member.group_id != "g") std::abort();
  }

  int32_t code = -1;
  std::string message;
  codec.DecodeBanGroupMembersResponse(body, &code, &message);
  codec.DecodeMarkGroupMemberListResponse(body, &code, &message);
  // Both decoders write to the same code, so this tests what is left after the second. The initial
  // -1 would abort as well.
  if (size == 0 && code != 6001) std::abort();

  const MessageLongPollingCodec polling(&SelfTinyID);
  MessageLongPollingCodec::Response response;
  uint32_t echo = 0;
  const base::Value status = polling.DecodeLongPollingResponse(body, &response, &echo);
  // A status without the key counts as 0, which allows messages; any other code must come with
  // both lists empty.
  const uint32_t status_code = status.FindUint32Key("uint32_code").value_or(0);
  if (status_code != 0 && (!response.messages.empty() || !response.broadcast_messages.empty())) std::abort();
  if (response.messages.size() + response.broadcast_messages.size() > size) std::abort();
  return 0;
}

// libFuzzer calls this once before the first input, so decode failures do not flood the console
// during the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Logger::GetInstance()->SetConsoleLogEnabled(false);
  return 0;
}
