#include "core/engine/module/session_services.h"

#include "core/engine/id/id_convertor.h"

void SessionServices::IDConvertorInit() { IDConvertor::GetInstance()->Init(); }

void SessionServices::IDConvertorOnLogin() { IDConvertor::GetInstance()->OnLogin(); }

void SessionServices::IDConvertorOnLogout() { IDConvertor::GetInstance()->OnLogout(); }

void SessionServices::IDConvertorUninit() { IDConvertor::GetInstance()->Uninit(); }
