/*
 * Builds the two forms of the global option so that time stamps and local time of day are both
 * filled in, whichever was given. Equality then works across both forms, which lets callers
 * recognise a setting they already hold.
 */
#include "core/relationship/option/all_receive_message_option.h"

#include <ctime>

#include "core/foundation/time/time_util.h"

AllReceiveMessageOption AllReceiveMessageOption::FromTimeOfDay(uint32_t option, uint32_t hour, uint32_t minute,
                                                               uint32_t second, uint32_t duration) {
  AllReceiveMessageOption record;
  record.receive_option = option;
  record.start_hour = hour;
  record.start_minute = minute;
  record.start_second = second;
  record.duration = duration;
  record.is_repeated = true;
  // Starts from the current local date and replaces only the clock fields. For 22:00:00 and 28800
  // seconds, the period starts today at 22:00 and its end lies eight hours later.
  struct tm local = GetLocalTime();
  local.tm_hour = static_cast<int>(hour);
  local.tm_min = static_cast<int>(minute);
  local.tm_sec = static_cast<int>(second);
  record.start_time = static_cast<uint32_t>(MakeTime(local));
  record.end_time = EndOf(record.start_time, duration);
  return record;
}

uint32_t AllReceiveMessageOption::EndOf(uint32_t start, uint32_t duration) {
  // Subtracting first cannot overflow. From start 4294967000 there is room for 295 seconds, so a
  // duration of 300 gives 4294967295.
  return duration > UINT32_MAX - start ? UINT32_MAX : start + duration;
}

AllReceiveMessageOption AllReceiveMessageOption::FromTimeStamps(uint32_t option, uint32_t start, uint32_t end,
                                                                bool repeated) {
  AllReceiveMessageOption record;
  record.receive_option = option;
  record.start_time = start;
  record.end_time = end;
  record.is_repeated = repeated;
  // An end before the start counts as no duration instead of wrapping: 1000 to 4600 gives 3600,
  // 1000 to 900 gives 0.
  record.duration = end < start ? 0 : end - start;
  const struct tm local = GetLocalTime(static_cast<time_t>(start));
  record.start_hour = static_cast<uint32_t>(local.tm_hour);
  record.start_minute = static_cast<uint32_t>(local.tm_min);
  record.start_second = static_cast<uint32_t>(local.tm_sec);
  return record;
}

bool AllReceiveMessageOption::operator==(const AllReceiveMessageOption& other) const {
  if (receive_option != other.receive_option || is_repeated != other.is_repeated) return false;
  const bool same_time_stamps = start_time == other.start_time && end_time == other.end_time;
  // A one-time period is its time stamps: the same hours on another day are
  // another period. Only a daily one is its time of day.
  if (!is_repeated) return same_time_stamps;
  const bool same_time_of_day = start_hour == other.start_hour && start_minute == other.start_minute &&
                                start_second == other.start_second && duration == other.duration;
  // A daily option set again a day later has other time stamps but the same clock time and
  // duration, and still compares equal.
  return same_time_of_day || same_time_stamps;
}
