/*
 * Routes log lines to one process-wide handler, held in an atomic so that it can be replaced while
 * other threads log.
 */
#include "core/quic/quic_log.h"

#include <atomic>

namespace quic {
namespace {
std::atomic<QuicLogHandler> g_handler{nullptr};
}  // namespace

void SetQuicLogHandler(QuicLogHandler handler) { g_handler.store(handler); }

void QuicLog(int severity, const char* file, int line, const std::string& text) {
  // Loaded once, so the null test and the call use the same handler.
  QuicLogHandler handler = g_handler.load();
  if (handler != nullptr) handler(severity, file, line, text);
}

}  // namespace quic
