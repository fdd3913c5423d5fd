/*
 * Serves two commands for the test service by decoding the protobuf fields of a request and
 * writing an answer body whose field 1 carries the result. The constructor registers a handler per
 * command, which forwards to OnTranslate or OnRecognition. Tests fill dropped_ and sounds_ to
 * steer the answers and read last_bodies_ to see what was sent; one mutex covers all three.
 */
#include "testing/server/translate_service.h"

#include <optional>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

PbWireWriter TranslateResult(uint32_t code, const std::string& text) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  return result;
}

}  // namespace

TranslateService::TranslateService(TestService* service) : service_(service) {
  // Both handlers capture this, so the destructor has to unregister them.
  service_->RegisterHandler(kTranslateCommand, [this](SsoRequest& request) {
    return std::optional<SsoAnswer>(OnTranslate(request));
  });
  service_->RegisterHandler(kRecognitionCommand, [this](SsoRequest& request) {
    return std::optional<SsoAnswer>(OnRecognition(request));
  });
}

TranslateService::~TranslateService() {
  service_->UnregisterHandler(kTranslateCommand);
  service_->UnregisterHandler(kRecognitionCommand);
}

void TranslateService::DropText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropped_.insert(text);
}

void TranslateService::SetRecognition(const std::string& url, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  sounds_[url] = text;
}

std::string TranslateService::last_body(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = last_bodies_.find(command);
  return it == last_bodies_.end() ? std::string() : it->second;
}

SsoAnswer TranslateService::OnTranslate(const SsoRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept before parsing, so last_body also shows a request that is then refused.
  last_bodies_[kTranslateCommand] = request.body;
  PbWireReader body;
  PbWireWriter answer;
  if (!body.Parse(request.body) || body.Text(3).empty()) {
    answer.Message(1, TranslateResult(kBadRequestCode, "bad request"));
    return SsoAnswer{0, "", answer.Take()};
  }
  const std::string target = body.Text(3);
  answer.Message(1, TranslateResult(0, ""));
  for (const std::string& text : body.Texts(1)) {
    // A dropped text still gets an empty entry, keeping translations in step with the texts: "a"
    // and "b" with target "en" and "b" dropped give "en:a" and "".
    answer.Bytes(2, dropped_.count(text) != 0 ? std::string() : target + ":" + text);
  }
  answer.Bytes(5, "translate-request");
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer TranslateService::OnRecognition(const SsoRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_bodies_[kRecognitionCommand] = request.body;
  PbWireReader body;
  PbWireWriter answer;
  // A body that does not parse takes the same path as an unknown URL.
  auto sound = body.Parse(request.body) ? sounds_.find(body.Text(4)) : sounds_.end();
  if (sound == sounds_.end()) {
    answer.Message(1, TranslateResult(kNoSoundCode, "no such sound"));
  } else {
    answer.Message(1, TranslateResult(0, ""));
    answer.Bytes(2, sound->second);
  }
  answer.Bytes(3, "speech-request");
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
