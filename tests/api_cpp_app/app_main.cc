// The app-side interface tests' main: "--peer" runs the binary as the second
// user's client (see app_peer.h), "--peer --first=<kind>" after touching the
// library that way first (app_first_call.h), "--every-call" makes every call
// of a process that never called InitSDK (app_every_call.h); otherwise it
// runs the tests.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/api_cpp_app/app_every_call.h"
#include "tests/api_cpp_app/app_first_call.h"
#include "tests/api_cpp_app/app_peer.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// libnerova.so carries the Objective-C interface: the runtime's one-time
// class tables, made when the library loads, live until the process ends.
// The sanitizer's record of a thread's stack, made while the thread starts,
// is not reachable yet when the process exits during that start. Neither is
// an allocation of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libobjc.so\n"
         "leak:libgnustep-base.so\n"
         "leak:pthread_getattr_np\n";
}
#endif
#endif

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--peer") == 0) {
    // "--first=<kind>": the process touches the library that way before
    // anything else (app_first_call.h).
    constexpr char kFirst[] = "--first=";
    if (argc == 3 && std::strncmp(argv[2], kFirst, sizeof(kFirst) - 1) == 0 &&
        !app_test::TouchLibraryFirst(argv[2] + sizeof(kFirst) - 1)) {
      return 2;
    }
    return app_test::RunPeer();
  }
  if (argc == 2 && std::strcmp(argv[1], "--every-call") == 0) return app_test::RunEveryCallBeforeInit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
