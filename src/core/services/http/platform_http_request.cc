/*
 * Clears method and headers; time-out, request flag and switches stay.
 */
#include "core/services/http/platform_http_request.h"

void PlatformHttpRequest::Reset() {
  method_.clear();
  headers_.Clear();
}
