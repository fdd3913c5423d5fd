// Random device identifiers: 36 characters, five groups of 10, 4, 4, 4 and 10
// upper-case hexadecimal digits joined by "-". The 16 bytes come from the
// kernel's random source, so two calls never share a value by construction
// (a generator seeded with the current second would repeat within a second).
// No state; any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_UUID_H_
#define NEROVA_PLATFORM_SYSTEM_UUID_H_

#include <array>
#include <cstdint>
#include <string>

namespace platform {

std::string GenerateUUID();

// The text form of 16 bytes: two upper-case hex digits per byte, "-" after
// the 5th, 7th, 9th and 11th byte.
std::string FormatUUID(const std::array<uint8_t, 16>& bytes);

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_UUID_H_
