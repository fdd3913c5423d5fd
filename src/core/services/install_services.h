// InstallServices: gives the lower layers what they use of the support
// services, through the narrow interfaces those layers own: the data report
// as the storage's and the transport's EventReporter (DataReportBridge), the
// HTTP client as the transport's HttpRequester (HttpClientRequester), the
// HTTP quality probe as the quality detection's detector of HTTP tasks
// (HttpChannelQualityDetection), and the log upload as the logger's upload
// delegate (LogUploadBridge). The engine calls it once at start-up, on the
// logic thread, before it opens the databases or the long connection;
// calling it again replaces what it installed.
//
// |logic_runner| is the logic thread's runner (null: the calling thread's).
// |login_source| tells the log upload who is logged in (null: an account's
// ticket in the system configuration).
#ifndef NEROVA_CORE_SERVICES_INSTALL_SERVICES_H_
#define NEROVA_CORE_SERVICES_INSTALL_SERVICES_H_

#include "core/services/qorm/log_upload_bridge.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"

void InstallServices(scoped_refptr<base::SingleThreadTaskRunner> logic_runner = nullptr,
                     LogUploadBridge::LoginTinyIdSource login_source = nullptr);

#endif  // NEROVA_CORE_SERVICES_INSTALL_SERVICES_H_
