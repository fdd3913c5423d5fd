// TouchLibraryFirst: calls an app may make before it ever asks for
// V2KEVManager, each of which reaches the library's engine and so builds it:
//
//   "listeners"  a hundred callback objects at once (the hundredth is
//                logged as too many)
//   "image"      a download of an image element that has no URL
//
// The peer process (app_peer.h) runs one of them first when started with
// "--peer --first=<kind>", so a test can see that the engine built that way
// still has the library's real modules. False for an unknown kind.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_FIRST_CALL_H_
#define NEROVA_TESTS_API_CPP_APP_APP_FIRST_CALL_H_

#include <string>

namespace app_test {

bool TouchLibraryFirst(const std::string& kind);

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_FIRST_CALL_H_
