/*
 * Bodies for two pure virtuals, reachable only by a qualified call; both answer 7012 before they
 * return.
 */
#include "core/engine/module/login_module.h"

#include <utility>

namespace {
constexpr char kMissing[] = "invalid login";
}  // namespace

void LoginModule::AddLoginRequest(const std::string&, const std::string&, ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing);
}

void LoginModule::AddLogoutRequest(ResultCallback callback) { std::move(callback).Run(kModuleMissingCode, kMissing); }
