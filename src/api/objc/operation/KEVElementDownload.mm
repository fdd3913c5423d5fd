#include "api/objc/operation/KEVElementDownload.h"

#include <Block.h>

#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "core/engine/im_engine.h"
#include "core/model/history/download_param.h"

void KEVPostURL(V2KEVElemUrlCallback callback, KEVURLReader reader) {
  if (callback == nullptr) return;
  KEVBlock<V2KEVElemUrlCallback> block(callback);
  KEVBlock<KEVURLReader> read(reader);
  KEVDispatchMain(^{
    block.get()(read.get()());
  });
}

void KEVDownloadElement(NSString* url, NSString* uuid, NSString* path, std::optional<uint32_t> kind,
                        int business_id, V2KEVDownLoadProgress progress, V2KEVSucc succ, V2KEVFail fail) {
  // The app asked for a fresh copy at |path|: an old file there goes first,
  // also when the download then fails. A folder is left alone: removing it
  // would take everything inside with it, and the download cannot write
  // there anyway.
  BOOL is_folder = NO;
  if (KEVIsNonEmptyString(path) && [[NSFileManager defaultManager] fileExistsAtPath:path isDirectory:&is_folder] &&
      !is_folder) {
    [[NSFileManager defaultManager] removeItemAtPath:path error:NULL];
  }
  im::DownloadParam param;
  param.url = [KEVConvert convertToNativeString:url];
  param.uuid = [KEVConvert convertToNativeString:uuid];
  param.path = [KEVConvert convertToNativeString:path];
  if (kind.has_value()) {
    param.type = *kind;
    param.business_id = static_cast<uint32_t>(business_id);
  }
  KEVBlock<V2KEVDownLoadProgress> on_progress(progress);
  im::IMEngine::GetInstance()->DownloadMessageElement(
      param,
      [on_progress](int32_t, const std::string&, uint32_t done, uint32_t total) {
        KEVBlock<V2KEVDownLoadProgress> block(on_progress);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(done, total);
        });
      },
      KEVResultCallback(succ, fail));
}
