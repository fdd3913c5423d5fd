/*
 * Forwards each session step to the single process-wide instance of the service concerned. The
 * instance is looked up on each call and no pointer is kept, so this class has no state of its
 * own; the order of steps is left to the caller.
 */
#include "core/engine/module/session_services.h"

#include "core/engine/id/id_convertor.h"
#include "core/services/report/data_report.h"
#include "core/services/words/sensitive_word_filter.h"

void SessionServices::StartQualityReport() { DataReport::GetInstance()->StartQualityReport(); }

void SessionServices::StopQualityReport() { DataReport::GetInstance()->StopQualityReport(); }

void SessionServices::IDConvertorInit() { IDConvertor::GetInstance()->Init(); }

void SessionServices::IDConvertorOnLogin() { IDConvertor::GetInstance()->OnLogin(); }

void SessionServices::IDConvertorOnLogout() { IDConvertor::GetInstance()->OnLogout(); }

void SessionServices::IDConvertorUninit() { IDConvertor::GetInstance()->Uninit(); }

void SessionServices::InitSensitiveWordFilter() { SensitiveWordFilter::GetInstance()->Init(); }

void SessionServices::ClearSensitiveWordFilter() { SensitiveWordFilter::GetInstance()->Clear(); }
