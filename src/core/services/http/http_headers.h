// im::common::HttpHeaders lives with the transport (a pushed quality task
// carries the headers of its probes); the support services' HTTP code may
// keep including it from here.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_HEADERS_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_HEADERS_H_

#include "core/network/http/http_headers.h"

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_HEADERS_H_
