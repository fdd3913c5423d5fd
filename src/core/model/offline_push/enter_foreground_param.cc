/*
 * Defines the copies and moves of the foreground report; they are noexcept for moves, so a
 * std::vector of reports can move its elements when it grows.
 */
#include "core/model/offline_push/enter_foreground_param.h"

namespace im {

EnterForegroundParam::EnterForegroundParam() = default;
EnterForegroundParam::EnterForegroundParam(const EnterForegroundParam&) = default;
EnterForegroundParam::EnterForegroundParam(EnterForegroundParam&&) noexcept = default;
EnterForegroundParam& EnterForegroundParam::operator=(const EnterForegroundParam&) = default;
EnterForegroundParam& EnterForegroundParam::operator=(EnterForegroundParam&&) noexcept = default;
EnterForegroundParam::~EnterForegroundParam() = default;

}  // namespace im
