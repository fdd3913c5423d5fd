/*
 * Makes one of two library calls chosen by name, with callbacks that ignore their answers, and
 * reports whether the name was known.
 */
#include "tests/api_cpp_app/app_first_call.h"

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVMessage.h>

#include <memory>
#include <vector>

namespace app_test {
namespace {

class QuietCallback : public V2KEVCallback {
 public:
  void OnSuccess() override {}
  void OnError(int, const V2KEVString&) override {}
};

}  // namespace

bool TouchLibraryFirst(const std::string& kind) {
  if (kind == "listeners") {
    std::vector<std::unique_ptr<QuietCallback>> many;
    // The vector holds all hundred until the return, so they are alive together.
    for (int i = 0; i < 100; ++i) many.push_back(std::make_unique<QuietCallback>());
    return true;
  }
  if (kind == "image") {
    V2KEVImage image;
    image.DownloadImage("first-call.png", nullptr);
    return true;
  }
  return false;
}

}  // namespace app_test
