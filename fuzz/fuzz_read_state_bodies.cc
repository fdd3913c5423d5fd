// Arbitrary bytes as the read-state bodies the server sends: the answers of
// the read reports, of "im_open_msg.read_all_msg" and of the mark-list
// pages, and the contents of the read and receipt notifies. Nothing may
// read outside its input; a body either decodes or fails with 6001, and
// every record decoded stems from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/conversation/sync/conversation_mark_list_codec.h"
#include "core/conversation/unread/clear_unread_message_codec.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/message/read/message_read_report_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const im::basic::NQCopyOnWriteBuffer body(data, size);
  const std::string content(reinterpret_cast<const char*>(data), size);

  // The two reports read alike; an empty body is success.
  const ReadReportResult report = MessageReadReportCodec::DecodeC2CMessageReadResponse(body);
  if (size == 0 && report.code != 0) std::abort();
  const ReadReportResult group_report = MessageReadReportCodec::DecodeGroupMessageReadResponse(body);
  if (group_report.code != report.code || group_report.message != report.message) std::abort();

  // A body that is not a message decodes to no group; a message can carry
  // any code, the decode failure's own among them, with its groups.
  const ClearUnreadAnswer cleared = ClearUnreadMessageCodec::Decode(body);
  if (IPbCodec::Decode(body) == nullptr &&
      (!cleared.cleared_groups.empty() || !cleared.failed_groups.empty())) {
    std::abort();
  }
  if (cleared.cleared_groups.size() + cleared.failed_groups.size() > size) std::abort();

  const ConversationMarkListPage page = ConversationMarkListCodec::Decode(body);
  if (page.items.size() > size) std::abort();

  std::vector<C2CUnreadInfo> c2c;
  std::vector<GroupUnreadInfo> groups;
  const ReadReportResult read = MessageReadReportCodec::DecodeReadNotify(content, &c2c, &groups);
  if (read.code != 0 && read.code != MessageReadReportCodec::kDecodeFailedCode) std::abort();
  if (c2c.size() + groups.size() > size) std::abort();

  std::vector<im::C2CMessageReceiptInfo> receipts;
  MessageReadReportCodec::DecodeReceiptNotify(content, &receipts);
  if (receipts.size() > size) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Logger::GetInstance()->SetConsoleLogEnabled(false);
  return 0;
}
