// im::MessageListGetOption: which page of a conversation's history to fetch
// (from a position, by sequences or by a time range; from the server or only
// from storage). A value type; copying copies the position key.
#ifndef NEROVA_CORE_MODEL_HISTORY_MESSAGE_LIST_GET_OPTION_H_
#define NEROVA_CORE_MODEL_HISTORY_MESSAGE_LIST_GET_OPTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/message/message_key.h"

namespace im {

class NEROVA_CORE_API MessageListGetOption {
 public:
  // GetMessageListFetchType results.
  enum FetchType : uint32_t {
    kFetchFromPosition = 1,
    kFetchBySequences = 2,
    kFetchByTimeRange = 3,
  };

  MessageListGetOption();
  // Copies every field; the position becomes a new key equal to the source's.
  MessageListGetOption(const MessageListGetOption& other);
  MessageListGetOption(MessageListGetOption&&) noexcept;
  // Replaces the position only when the source has one (a source without a
  // position leaves this one's), then copies the other fields.
  MessageListGetOption& operator=(const MessageListGetOption& other);
  MessageListGetOption& operator=(MessageListGetOption&&) noexcept;
  virtual ~MessageListGetOption();

  // begin_time or period_time is not 0.
  bool IsTimeRangeSpecified() const;
  // The [begin, end] range in seconds, both ends below 2^63. Without a time
  // range: 0 to 2^63 - 1. A begin or period of 0 stands for the current
  // server time |server_now|; towards older messages the range ends at the
  // begin time, towards newer ones it starts there.
  void GetTimeRangeSpecified(uint64_t server_now, uint64_t* begin, uint64_t* end) const;
  // As above with the current server time.
  void GetTimeRangeSpecified(uint64_t* begin, uint64_t* end) const;
  // The position has a sequence and no client time, server time or random.
  bool IsFromPositionSpecifiedSequenceOnly() const;
  // The position's time (server time, else client time) lies in the range,
  // both ends included; false without a position or for a sequence-only one.
  bool IsFromPositionInTimeRange(uint64_t server_now) const;
  bool IsFromPositionInTimeRange() const;
  // kFetchBySequences with a sequence list; kFetchFromPosition without a
  // time range or with a sequence-only position; else kFetchByTimeRange.
  uint32_t GetMessageListFetchType() const;
  // "count:%u|to_older_message:%s|get_cloud_message:%s|from_position:<%s>|
  // begin_time:%llu|period_time:%llu|sequence_list size:%d".
  std::string ToString() const;

  // The message to start after; null starts at the newest (or oldest) end.
  std::unique_ptr<MessageKey> from_position;
  bool to_older_message = true;
  bool get_cloud_message = true;
  uint32_t count = 0;
  // Seconds; 0 none.
  uint64_t begin_time = 0;
  uint64_t period_time = 0;
  // Element kinds to return; empty for all.
  std::vector<uint32_t> message_type_list;
  // Fetch exactly these group message sequences.
  std::vector<uint64_t> sequence_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_HISTORY_MESSAGE_LIST_GET_OPTION_H_
