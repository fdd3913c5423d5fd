// LogBlockHeader: the 13-byte head of a log block in the daily log files
// (little-endian fields):
//   0  magic     5 = compressed block, 3 = plain block
//   1  sequence  u16, compressed blocks 1..65535, plain blocks 0
//   3  begin hour (local, 0..23)   4  end hour
//   5  length    u32, body bytes   9  reserved u32, zero
// then the body and one tail byte 0x00. Stateless helpers over raw bytes plus
// the process-wide block sequence counter; safe on any thread.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_HEADER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_HEADER_H_

#include <cstddef>
#include <cstdint>

namespace LogBlockHeader {

inline constexpr std::size_t kHeaderLength = 13;
inline constexpr std::size_t kTailLength = 1;
inline constexpr uint8_t kMagicCompressed = 5;
inline constexpr uint8_t kMagicPlain = 3;

// The next compressed-block sequence number: 1..65535, then 1 again.
uint16_t NextSequence();
// Sets the counter so that the next block gets |last| + 1 (tests).
void SetLastSequenceForTesting(uint16_t last);

// The current local hour (0..23).
uint8_t CurrentLocalHour();
// Replaces the hour source (null: the local clock again); tests.
void SetHourSourceForTesting(uint8_t (*source)());

// Starts a block at |p|: magic by |compressed|, a new sequence when
// compressed, both hours the current local hour, length and reserved 0.
void Write(uint8_t* p, bool compressed);
// The body length, or 0 unless |available| >= 13 and the magic is 3 or 5.
uint32_t ReadLength(const uint8_t* p, std::size_t available);
void AddLength(uint8_t* p, uint32_t n);
void SetEndHour(uint8_t* p, uint8_t hour);

uint16_t ReadU16(const uint8_t* p);
uint32_t ReadU32(const uint8_t* p);
void WriteU16(uint8_t* p, uint16_t v);
void WriteU32(uint8_t* p, uint32_t v);

}  // namespace LogBlockHeader

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_HEADER_H_
