/*
 * Answers the custom data request at once with 7012 and an empty string.
 */
#include "core/engine/module/misc_module.h"

#include <utility>

void MiscModule::SendHalvoCustomData(const std::string&, ModuleCallback<const std::string&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}
