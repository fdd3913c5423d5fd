/*
 * Refuses each push operation at once with 7012 and one shared text, and keeps nothing of the
 * token, config or parameters passed in. Callbacks run before the method returns and must not be
 * empty.
 */
#include "core/engine/module/offline_push_module.h"

#include <utility>

namespace {
constexpr char kOfflinePushModuleMissing[] = "invalid offline_push_manager";
}  // namespace

void OfflinePushModule::SetToken(const im::OfflinePushToken&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kOfflinePushModuleMissing);
}

void OfflinePushModule::SetConfig(const im::OfflinePushConfig&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kOfflinePushModuleMissing);
}

void OfflinePushModule::GetConfig(OfflinePushConfigCallback callback) {
  // The default-built config only fills the third argument, so a caller must check the code before
  // using it.
  std::move(callback).Run(kModuleMissingCode, kOfflinePushModuleMissing, im::OfflinePushConfig());
}

void OfflinePushModule::EnterBackground(const im::EnterBackgroundParam&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kOfflinePushModuleMissing);
}

void OfflinePushModule::EnterForeground(const im::EnterForegroundParam&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kOfflinePushModuleMissing);
}
