/*
 * Receives report requests for one command, decodes each body into head, event and quality
 * records, and stores it as a batch that tests can read back. The registered handler runs on the
 * service's side while tests change the result, failure and hold settings, so both work through
 * one shared, mutex-guarded state. A request is recorded first and then either answered at once
 * from those settings or, while hold is on, parked as a responder until ReleaseHeld. Bodies are
 * read with the field codec, and the field numbers in the Read functions must match what the
 * client writes.
 */
#include "testing/server/report_handler.h"

#include <optional>
#include <utility>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The numbers are the wire field numbers of the head. A changed number raises no error here; the
// record would just hold the wrong value.
ReportHead ReadHead(const PbFieldReader& in) {
  ReportHead head;
  head.sdk_type = in.GetUint32(1);
  head.sdk_version = in.GetString(2);
  head.device_type = in.GetString(3);
  head.platform = in.GetUint32(4);
  head.system_version = in.GetString(5);
  head.device_id = in.GetString(6);
  head.online_time = in.GetUint64(7);
  head.app_id = in.GetUint64(8);
  head.user_id = in.GetString(9);
  head.tiny_id = in.GetUint64(10);
  head.quic = in.GetUint32(11);
  return head;
}

ReportEventRecord ReadEvent(const PbFieldReader& in) {
  ReportEventRecord event;
  event.event_type = in.GetUint32(1);
  event.time = in.GetUint64(2);
  event.network_type = in.GetUint32(3);
  event.ip_source = in.GetString(4);
  event.server_ip = in.GetString(5);
  event.server_port = in.GetUint32(6);
  event.client_address = in.GetString(7);
  event.code = in.GetUint32(8);
  event.message = in.GetString(9);
  event.extra = in.GetString(10);
  event.text = in.GetString(11);
  event.value = in.GetUint64(12);
  event.frequency_limited = in.GetBool(13);
  event.level = in.GetUint32(14);
  event.flag = in.GetUint32(15);
  return event;
}

// Shares fields 1 to 7 in number and type with ReadEvent and differs from 8 on, so the two cannot
// be swapped. The rates and the average are doubles, the counts uint32.
QualityReportRecord ReadQuality(const PbFieldReader& in) {
  QualityReportRecord record;
  record.quality_type = in.GetUint32(1);
  record.time = in.GetUint64(2);
  record.network_type = in.GetUint32(3);
  record.ip_source = in.GetString(4);
  record.server_ip = in.GetString(5);
  record.server_port = in.GetUint32(6);
  record.client_address = in.GetString(7);
  record.report_number = in.GetUint32(8);
  record.flag = in.GetBool(9);
  record.total = in.GetUint32(10);
  record.success = in.GetUint32(11);
  record.success_rate = in.GetDouble(12);
  record.acceptable = in.GetUint32(13);
  record.acceptable_rate = in.GetDouble(14);
  record.average = in.GetDouble(15);
  record.text = in.GetString(16);
  return record;
}

std::string AnswerBody(uint32_t result, const std::string& message) {
  PbFieldWriter writer;
  writer.AddUint32(1, result);
  writer.AddString(2, message);
  // The string is sized to the exact length first, because SerializeToArray is given a bare
  // pointer and no capacity.
  std::string body(writer.ByteSize(), '\0');
  writer.SerializeToArray(reinterpret_cast<uint8_t*>(body.data()));
  return body;
}

}  // namespace

ReportHandler::ReportHandler(TestService* service) : service_(service), state_(std::make_shared<State>()) {
  // The handler captures the shared state and not |this|, so a call still running while the
  // ReportHandler is destroyed keeps a valid mutex and vectors.
  std::shared_ptr<State> state = state_;
  service_->RegisterHandler(kCommand, [state](SsoRequest& request) -> std::optional<SsoAnswer> {
    Batch batch;
    // Decoding has to come before the next line, which moves the body out of the request. Both
    // happen before the lock, so a large report does not block test calls.
    batch.parsed = ReadBody(request.body, &batch.items);
    batch.body = std::move(request.body);
    std::lock_guard<std::mutex> lock(state->mutex);
    // Stored before the hold and failure settings are looked at, so unparsed, held and refused
    // requests all show up in batches.
    state->batches.push_back(std::move(batch));
    if (state->hold) {
      // Returning nullopt leaves the request open; the stored responder is what ReleaseHeld later
      // answers it with.
      state->held.push_back(request.responder);
      return std::nullopt;
    }
    return Answer(*state);
  });
}

ReportHandler::~ReportHandler() { service_->UnregisterHandler(kCommand); }

SsoAnswer ReportHandler::Answer(const State& state) {
  // A failure code takes precedence over the result and message, which stay stored and apply again
  // once the code is 0.
  if (state.failure != 0) return SsoAnswer{state.failure, "report refused", ""};
  return SsoAnswer{0, "", AnswerBody(state.result, state.message)};
}

// Turning hold off affects later requests only; those already parked still wait for ReleaseHeld.
void ReportHandler::SetHold(bool on) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hold = on;
}

std::size_t ReportHandler::ReleaseHeld() {
  std::vector<SsoResponder> held;
  SsoAnswer answer;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Swapping empties the shared list in one step, so no request is answered twice. With three
    // parked requests this call returns 3, and a second call right after it returns 0 unless more
    // have arrived.
    held.swap(state_->held);
    answer = Answer(*state_);
  }
  // Answers go out with the mutex released, since the handler needs the same mutex for any request
  // that follows. They share one answer, computed when the list was taken. Hold itself is not
  // changed.
  for (const SsoResponder& responder : held) responder.Answer(answer);
  return held.size();
}

void ReportHandler::SetResult(uint32_t result, const std::string& message) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->result = result;
  state_->message = message;
}

void ReportHandler::SetFailure(int32_t code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->failure = code;
}

std::vector<ReportHandler::Batch> ReportHandler::batches() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->batches;
}

std::size_t ReportHandler::batch_count() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->batches.size();
}

// Field 1 of the body repeats once per item; within an item, field 1 is the head, field 2 the
// events and field 3 the quality records. Parsed items are appended to |items|, which is not
// cleared first.
bool ReportHandler::ReadBody(const std::string& body, std::vector<ReportRequest>* items) {
  PbFieldReader reader;
  if (!reader.ParseFromArray(body.data(), body.size())) return false;
  const int count = reader.GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(1, static_cast<uint32_t>(i));
    std::shared_ptr<PbFieldReader> head = item->GetMessage(1);
    // The head is required, while an item without events or quality records is accepted with empty
    // lists.
    if (!head) return false;
    ReportRequest request;
    request.head = ReadHead(*head);
    for (int e = 0; e < item->GetRepeatedMessageSize(2); ++e) {
      request.events.push_back(ReadEvent(*item->GetRepeatedMessage(2, static_cast<uint32_t>(e))));
    }
    for (int q = 0; q < item->GetRepeatedMessageSize(3); ++q) {
      request.quality_records.push_back(ReadQuality(*item->GetRepeatedMessage(3, static_cast<uint32_t>(q))));
    }
    items->push_back(std::move(request));
  }
  return true;
}

}  // namespace nerova::testing
