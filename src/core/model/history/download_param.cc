/*
 * Defines the defaulted special members; a new parameter has type 255, the value that image
 * downloads leave in place.
 */
#include "core/model/history/download_param.h"

namespace im {

DownloadParam::DownloadParam() = default;
DownloadParam::DownloadParam(const DownloadParam&) = default;
DownloadParam::DownloadParam(DownloadParam&&) noexcept = default;
DownloadParam& DownloadParam::operator=(const DownloadParam&) = default;
DownloadParam& DownloadParam::operator=(DownloadParam&&) noexcept = default;
DownloadParam::~DownloadParam() = default;

}  // namespace im
