// The QUIC client's log hook: every line of the QUIC client goes through
// QuicLog, which hands it to the handler installed with
// SarvekLiveNetClientContext::SetLogMessageHandler (the QUIC channel passes
// one that forwards to the system logger). Without a handler the line is
// dropped. Safe from any thread; the handler must be thread-safe too.
#ifndef NEROVA_CORE_QUIC_QUIC_LOG_H_
#define NEROVA_CORE_QUIC_QUIC_LOG_H_

#include <string>

namespace quic {

enum QuicLogSeverity { kQuicLogInfo = 0, kQuicLogWarning = 1, kQuicLogError = 2 };

// (severity, source file, line, text without a trailing line break); true
// when the line was taken.
using QuicLogHandler = bool (*)(int severity, const char* file, int line, const std::string& text);

void SetQuicLogHandler(QuicLogHandler handler);
void QuicLog(int severity, const char* file, int line, const std::string& text);

}  // namespace quic

#define QUIC_LOG_INFO(text) ::quic::QuicLog(::quic::kQuicLogInfo, __FILE__, __LINE__, (text))
#define QUIC_LOG_ERROR(text) ::quic::QuicLog(::quic::kQuicLogError, __FILE__, __LINE__, (text))

#endif  // NEROVA_CORE_QUIC_QUIC_LOG_H_
