// The Objective-C++ source of an app that uses the installed Objective-C
// interface beside the compiler's own intrinsics headers and the standard
// library: those must be the compiler's, whatever folders the package adds
// for the Objective-C runtime. Prints the version both interfaces report and
// whether a CRC-32C computed here (SSE4.2, part of x86-64-v2) matches the
// one of the plain C++ source, over the same number.
#import <Foundation/Foundation.h>
#import <nerova/objc/V2KEVManager.h>

#include <immintrin.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

// plain.cc
std::string PlainVersion();
uint32_t PlainChecksum();

int main() {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  std::mt19937 random(55);
  const uint32_t value = static_cast<uint32_t>(random());
  const uint32_t checksum = _mm_crc32_u32(0, value);
  NSString* version = [[V2KEVManager sharedInstance] getVersion];
  std::printf("objc version %s\n", [version UTF8String]);
  std::printf("c++ version %s\n", PlainVersion().c_str());
  std::printf("checksum %s\n", checksum == PlainChecksum() ? "same" : "differs");
  [pool release];
  return 0;
}
