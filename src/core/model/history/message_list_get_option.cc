/*
 * Decides how a page of history is to be fetched and turns the optional time fields into a
 * concrete range. GetMessageListFetchType picks the mode from the sequence list, the time fields
 * and the position. GetTimeRangeSpecified computes the range, and IsFromPositionInTimeRange tests
 * the position against it. The overloads without a time argument read the server clock and forward
 * to those that take it.
 */
#include "core/model/history/message_list_get_option.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/time/time_util.h"
#include "core/model/internal/text_format.h"

namespace im {

namespace {

// Largest value with the top bit clear, 2^63 - 1; it serves both as the open end of the range and
// as the mask for results.
constexpr uint64_t kLow63Bits = (uint64_t{1} << 63) - 1;

}  // namespace

MessageListGetOption::MessageListGetOption() = default;

// Written out because the unique_ptr position cannot be copied by default; a field added to the
// class must be added here and in the copy assignment too.
MessageListGetOption::MessageListGetOption(const MessageListGetOption& other)
    : from_position(other.from_position ? std::make_unique<MessageKey>(*other.from_position) : nullptr),
      to_older_message(other.to_older_message),
      get_cloud_message(other.get_cloud_message),
      count(other.count),
      begin_time(other.begin_time),
      period_time(other.period_time),
      message_type_list(other.message_type_list),
      sequence_list(other.sequence_list) {}

MessageListGetOption::MessageListGetOption(MessageListGetOption&&) noexcept = default;

MessageListGetOption& MessageListGetOption::operator=(const MessageListGetOption& other) {
  if (this == &other) return *this;
  if (other.from_position) from_position = std::make_unique<MessageKey>(*other.from_position);
  to_older_message = other.to_older_message;
  get_cloud_message = other.get_cloud_message;
  count = other.count;
  begin_time = other.begin_time;
  period_time = other.period_time;
  message_type_list = other.message_type_list;
  sequence_list = other.sequence_list;
  return *this;
}

MessageListGetOption& MessageListGetOption::operator=(MessageListGetOption&&) noexcept = default;
MessageListGetOption::~MessageListGetOption() = default;

bool MessageListGetOption::IsTimeRangeSpecified() const { return begin_time != 0 || period_time != 0; }

void MessageListGetOption::GetTimeRangeSpecified(uint64_t server_now, uint64_t* begin,
                                                 uint64_t* end) const {
  uint64_t range_begin = 0;
  uint64_t range_end = kLow63Bits;
  if (IsTimeRangeSpecified()) {
    uint64_t t = begin_time != 0 ? begin_time : server_now;
    // With a period of 0 the length is the whole server time, so towards older messages any begin
    // time up to now reaches back to 0.
    uint64_t p = period_time != 0 ? period_time : server_now;
    if (to_older_message) {
      range_end = t;
      // Clamps at 0 instead of wrapping. With server time 1000000, begin 0 and period 3600, the
      // range is 996400 to 1000000; with begin 1000 and period 0 it is 0 to 1000.
      range_begin = t < p ? 0 : t - p;
    } else {
      range_begin = t;
      range_end = t + p;  // wraps like the unsigned sum; the top bit is cleared below
    }
  }
  // Either output may be null when the caller needs only the other.
  if (begin) *begin = range_begin & kLow63Bits;
  if (end) *end = range_end & kLow63Bits;
}

void MessageListGetOption::GetTimeRangeSpecified(uint64_t* begin, uint64_t* end) const {
  GetTimeRangeSpecified(GetServerTimeSeconds(), begin, end);
}

bool MessageListGetOption::IsFromPositionSpecifiedSequenceOnly() const {
  return from_position && from_position->sequence != 0 && from_position->client_time == 0 &&
         from_position->server_time == 0 && from_position->random == 0;
}

bool MessageListGetOption::IsFromPositionInTimeRange(uint64_t server_now) const {
  if (!from_position || IsFromPositionSpecifiedSequenceOnly()) return false;
  uint64_t begin = 0;
  uint64_t end = 0;
  GetTimeRangeSpecified(server_now, &begin, &end);
  // A server time of 0 counts as not set, so the client time stands in.
  uint64_t time = from_position->server_time != 0 ? from_position->server_time : from_position->client_time;
  return time >= begin && time <= end;
}

bool MessageListGetOption::IsFromPositionInTimeRange() const {
  return IsFromPositionInTimeRange(GetServerTimeSeconds());
}

uint32_t MessageListGetOption::GetMessageListFetchType() const {
  // The order is the priority: a sequence list wins even when a time range or position is also
  // set.
  if (!sequence_list.empty()) return kFetchBySequences;
  if (!IsTimeRangeSpecified() || IsFromPositionSpecifiedSequenceOnly()) return kFetchFromPosition;
  return kFetchByTimeRange;
}

std::string MessageListGetOption::ToString() const {
  std::string position = from_position ? from_position->ToString() : "nullptr";
  return internal::Format(
      "count:%u|to_older_message:%s|get_cloud_message:%s|from_position:<%s>|begin_time:%llu|"
      "period_time:%llu|sequence_list size:%d",
      count, BoolToString(to_older_message).c_str(), BoolToString(get_cloud_message).c_str(),
      position.c_str(), internal::Ull(begin_time), internal::Ull(period_time),
      static_cast<int>(sequence_list.size()));
}

}  // namespace im
