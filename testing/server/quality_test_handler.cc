/*
 * Keeps what the client reports and sends it tasks through the test service. Each report body is
 * decoded, stored with its raw bytes under a mutex and answered with code 0, while tasks are
 * encoded and pushed out through the same service.
 */
#include "testing/server/quality_test_handler.h"

#include <optional>
#include <utility>

#include "testing/server/quality_bodies.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

QualityTestHandler::QualityTestHandler(TestService* service)
    : service_(service), state_(std::make_shared<State>()) {
  // The callback shares ownership of the state instead of using this object, so the mutex and list
  // outlive the handler while a callback still holds them.
  std::shared_ptr<State> state = state_;
  service_->RegisterHandler(kReportCommand, [state](SsoRequest& request) -> std::optional<SsoAnswer> {
    Received received;
    received.parsed = QualityBodies::ReadReport(request.body, &received.report);
    received.body = std::move(request.body);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->reports.push_back(std::move(received));
    return SsoAnswer{0, "", ""};
  });
}

QualityTestHandler::~QualityTestHandler() { service_->UnregisterHandler(kReportCommand); }

uint32_t QualityTestHandler::Push(const QualityTask& task) { return PushBody(QualityBodies::Task(task)); }

uint32_t QualityTestHandler::PushBody(std::string body) { return service_->Push(kRequestCommand, std::move(body)); }

std::vector<QualityTestHandler::Received> QualityTestHandler::reports() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->reports;
}

size_t QualityTestHandler::report_count() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->reports.size();
}

}  // namespace nerova::testing
