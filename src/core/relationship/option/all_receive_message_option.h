// AllReceiveMessageOption: the global receive option (do-not-disturb): the
// option and its period, either once (start and end time stamps) or every
// day from a local time of day. A plain value; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_OPTION_ALL_RECEIVE_MESSAGE_OPTION_H_
#define NEROVA_CORE_RELATIONSHIP_OPTION_ALL_RECEIVE_MESSAGE_OPTION_H_

#include <cstdint>

struct AllReceiveMessageOption {
  // Repeated every day from today's local hour:minute:second.
  static AllReceiveMessageOption FromTimeOfDay(uint32_t option, uint32_t hour, uint32_t minute, uint32_t second,
                                               uint32_t duration);
  // From time stamps; the time of day is the local one of |start|.
  static AllReceiveMessageOption FromTimeStamps(uint32_t option, uint32_t start, uint32_t end, bool repeated);
  // The end of a period of |duration| seconds from |start|: the last time
  // stamp the wire holds when the sum does not fit (a period asked to last
  // "for ever" must not wrap round to end before it starts).
  static uint32_t EndOf(uint32_t start, uint32_t duration);

  // Same option and repetition, and the same time stamps, or, for a daily
  // option, the same time of day and duration.
  bool operator==(const AllReceiveMessageOption& other) const;

  uint32_t start_hour = 0;
  uint32_t start_minute = 0;
  uint32_t start_second = 0;
  uint32_t duration = 0;
  uint32_t start_time = 0;
  uint32_t end_time = 0;
  bool is_repeated = false;
  uint32_t receive_option = 1;
};

#endif  // NEROVA_CORE_RELATIONSHIP_OPTION_ALL_RECEIVE_MESSAGE_OPTION_H_
