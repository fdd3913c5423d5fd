/*
 * Settles which Login the adapter owns, so login_ is never null and the forwards need no check.
 */
#include "core/engine/module/login_module_adapter.h"

#include <utility>

LoginModuleAdapter::LoginModuleAdapter(std::unique_ptr<Login> login)
    : login_(login ? std::move(login) : std::make_unique<Login>()) {}

LoginModuleAdapter::~LoginModuleAdapter() = default;
