// im::DownloadParam: one media download (where from, what, where to). A
// plain value type.
#ifndef NEROVA_CORE_MODEL_HISTORY_DOWNLOAD_PARAM_H_
#define NEROVA_CORE_MODEL_HISTORY_DOWNLOAD_PARAM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API DownloadParam {
 public:
  DownloadParam();
  DownloadParam(const DownloadParam&);
  DownloadParam(DownloadParam&&) noexcept;
  DownloadParam& operator=(const DownloadParam&);
  DownloadParam& operator=(DownloadParam&&) noexcept;
  virtual ~DownloadParam();

  std::string url;
  // Storage business of the file.
  uint32_t business_id = 0;
  // Storage ID of the file.
  std::string uuid;
  // 0 video snapshot, 1 file, 2 video, 3 sound; images leave 255.
  uint32_t type = 255;
  // Local file to write.
  std::string path;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_HISTORY_DOWNLOAD_PARAM_H_
