/*
 * Checks a media URL against the configured hosts and passes the download to QormHelper's queue.
 * Start reads the host list on each call, so no state is kept, and adapts the two callbacks to the
 * queue's signatures. A refused URL is answered from within Start, before it returns.
 */
#include "core/message/media/message_element_download.h"

#include <utility>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/services/http/http_url.h"
#include "core/services/qorm/qorm_helper.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

std::string Lower(std::string text) {
  CommonUtil::ToLower(&text);
  return text;
}

// Strips spaces and tabs only. For "\t ab " the begin is 2 and the end 3, so 2 characters are
// kept. Blank text gives an empty string, which the caller skips.
std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

// A URL that does not parse or has another scheme is refused whatever the list says.
bool MessageElementDownload::IsAllowedUrl(const std::string& url, const std::string& allowed_hosts) {
  HttpUrl parsed(url);
  if (!parsed.IsValid()) return false;
  const std::string scheme = Lower(parsed.GetScheme());
  if (scheme != "http" && scheme != "https") return false;
  const std::string host = Lower(parsed.GetHost());
  std::vector<std::string> hosts;
  CommonUtil::SplitString(allowed_hosts, &hosts, ",");
  bool any_named = false;
  // Entries match the whole host name, so a listed host does not cover its subdomains.
  for (const std::string& entry : hosts) {
    const std::string allowed = Lower(Trimmed(entry));
    // Blank entries do not count as named: " , " leaves any_named false and acts like an empty
    // list.
    if (allowed.empty()) continue;
    any_named = true;
    if (allowed == host) return true;
  }
  // A list that names no host restricts nothing.
  return !any_named;
}

void MessageElementDownload::Start(const im::DownloadParam& param, DownloadProgressCallback progress,
                                   ResultCallback done) {
  const std::string allowed = SystemConfig::GetInstance()->GetServerConfigString(kAllowedHostsKey);
  // An empty URL or path is QormHelper's to refuse, with its own text.
  if (!param.url.empty() && !IsAllowedUrl(param.url, allowed)) {
    NEROVA_LOG(kLogError, "download refused, not an object-storage url|url:%s",
               HttpUrl::ToLogText(param.url).c_str());
    return std::move(done).Run(kInvalidParameterCode, "download url is not allowed");
  }
  QormHelper::ProgressCallback on_progress;
  // The adapter is built only for a caller that wants progress, since it runs the callback without
  // checking it.
  if (progress) {
    on_progress = base::BindRepeating(
        [](const DownloadProgressCallback& progress, uint64_t, uint64_t current, uint64_t total) {
          progress.Run(0, std::string(), static_cast<uint32_t>(current), static_cast<uint32_t>(total));
        },
        std::move(progress));
  }
  // The caller's callback moves into the adapter, which passes on code and text and drops the
  // queue's other two values.
  QormHelper::GetInstance()->DownloadFile(
      param.url, param.path, std::move(on_progress),
      base::BindOnce([](ResultCallback done, uint64_t, int32_t code, const std::string& message,
                        const std::string&) { std::move(done).Run(code, message); },
                     std::move(done)));
}
