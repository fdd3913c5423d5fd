#include "core/engine/module/offline_push_module.h"

#include <utility>

namespace {
constexpr char kMissing[] = "invalid offline_push_manager";
}  // namespace

void OfflinePushModule::SetToken(const im::OfflinePushToken&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing);
}

void OfflinePushModule::SetConfig(const im::OfflinePushConfig&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing);
}

void OfflinePushModule::GetConfig(OfflinePushConfigCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing, im::OfflinePushConfig());
}

void OfflinePushModule::EnterBackground(const im::EnterBackgroundParam&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing);
}

void OfflinePushModule::EnterForeground(const im::EnterForegroundParam&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing);
}
