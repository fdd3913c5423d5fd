/*
 * Builds and reads block heads one byte at a time, so the layout does not depend on the host's
 * byte order or alignment. Write starts a head with length 0; AddLength and SetEndHour then patch
 * it in place. Only the sequence counter and the hour source are shared between threads, and both
 * are atomic.
 */
#include "core/foundation/log/log_block_header.h"

#include <atomic>
#include <ctime>

namespace LogBlockHeader {
namespace {

std::atomic<uint16_t> g_last_sequence{0};
std::atomic<uint8_t (*)()> g_hour_source{nullptr};

}  // namespace

uint16_t NextSequence() {
  uint16_t last = g_last_sequence.load(std::memory_order_relaxed);
  uint16_t next;
  do {
    // The wrap skips 0, which marks plain blocks: 65534 gives 65535, then 1. A failed exchange
    // reloads last, so next is recomputed.
    next = last == 65535 ? 1 : static_cast<uint16_t>(last + 1);
  } while (!g_last_sequence.compare_exchange_weak(last, next, std::memory_order_relaxed));
  return next;
}

void SetLastSequenceForTesting(uint16_t last) { g_last_sequence.store(last); }

void SetHourSourceForTesting(uint8_t (*source)()) { g_hour_source.store(source); }

uint8_t CurrentLocalHour() {
  if (auto source = g_hour_source.load(std::memory_order_relaxed)) return source();
  time_t now = time(nullptr);
  struct tm tm_value;
  // The fallback hour 0 still passes LogBlockFinder's 0..23 check.
  if (localtime_r(&now, &tm_value) == nullptr) return 0;
  return static_cast<uint8_t>(tm_value.tm_hour);
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadU32(const uint8_t* p) {
  // Widening before the shift keeps a top byte of 128 or more out of int's sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void Write(uint8_t* p, bool compressed) {
  p[0] = compressed ? kMagicCompressed : kMagicPlain;
  WriteU16(p + 1, compressed ? NextSequence() : 0);
  // Read once, so both hours agree even when the hour turns here.
  const uint8_t hour = CurrentLocalHour();
  p[3] = hour;
  p[4] = hour;
  WriteU32(p + 5, 0);
  WriteU32(p + 9, 0);
}

uint32_t ReadLength(const uint8_t* p, std::size_t available) {
  if (p == nullptr || available < kHeaderLength) return 0;
  if (p[0] != kMagicCompressed && p[0] != kMagicPlain) return 0;
  return ReadU32(p + 5);
}

// A separate read and write: concurrent adds to one head need a lock, or one is lost.
void AddLength(uint8_t* p, uint32_t n) { WriteU32(p + 5, ReadU32(p + 5) + n); }

void SetEndHour(uint8_t* p, uint8_t hour) { p[4] = hour; }

}  // namespace LogBlockHeader
