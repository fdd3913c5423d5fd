/*
 * Connects the support services to the layers that use them by calling each bridge's Install in
 * turn.
 */
#include "core/services/install_services.h"

#include <utility>

#include "core/services/http/http_client_requester.h"
#include "core/services/qorm/log_upload_bridge.h"
#include "core/services/quality/http_channel_quality_detection.h"
#include "core/services/report/data_report_bridge.h"
#include "platform/base/thread_task_runner_handle.h"

void InstallServices(scoped_refptr<base::SingleThreadTaskRunner> logic_runner,
                     LogUploadBridge::LoginTinyIdSource login_source) {
  // A given runner wins; otherwise the calling thread's is used if it has one, else null is passed
  // on.
  if (!logic_runner && base::ThreadTaskRunnerHandle::IsSet()) logic_runner = base::ThreadTaskRunnerHandle::Get();
  DataReportBridge::Install(std::move(logic_runner));
  HttpClientRequester::Install();
  HttpChannelQualityDetection::Install();
  LogUploadBridge::Install(nullptr, std::move(login_source));
}
