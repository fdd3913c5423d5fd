// QualityConnectionTime: the two timings of one answered or failed quality
// probe. A plain value type kept in a result item's connection list.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_CONNECTION_TIME_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_CONNECTION_TIME_H_

#include <cstdint>
#include <string>

class QualityConnectionTime {
 public:
  QualityConnectionTime() = default;
  QualityConnectionTime(uint32_t connect_time, uint32_t request_response_time)
      : connect_time(connect_time), request_response_time(request_response_time) {}
  QualityConnectionTime(const QualityConnectionTime&) = default;
  QualityConnectionTime& operator=(const QualityConnectionTime&) = default;
  virtual ~QualityConnectionTime() = default;

  // "connect_time:%ums|request_response_time:%ums".
  std::string ToString() const;

  uint32_t connect_time = 0;           // ms
  uint32_t request_response_time = 0;  // ms
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_CONNECTION_TIME_H_
