/*
 * Keeps one process-wide radio technology string behind a mutex; while it is empty, no data
 * service identifier is reported either.
 */
#include "platform/apple/telephony_network_info.h"

#include <mutex>

namespace platform::apple {
namespace {

std::mutex g_mutex;
std::string* Technology() {
  // Never freed, so it outlasts the destruction of other statics at exit.
  static std::string* value = new std::string();
  return value;
}

}  // namespace

std::string TelephonyNetworkInfo::DataServiceIdentifier() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Technology()->empty() ? std::string() : std::string("0000000100000001");
}

std::string TelephonyNetworkInfo::CurrentRadioAccessTechnology() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return *Technology();
}

void TelephonyNetworkInfo::SetCurrentRadioAccessTechnology(const std::string& technology) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *Technology() = technology;
}

}  // namespace platform::apple
