#include "core/message/send/send_size_bound.h"

#include <algorithm>

#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/message/message.h"

namespace {

// The bytes every field of an element's entry takes at the least: the
// entry's and the kind's tags and lengths, and a tag and a one-byte length
// or value for each field the body encoder always writes (zero values and
// empty texts included), counted from its field numbers (a number above 15
// takes a two-byte tag).
constexpr size_t kTextFraming = SendSizeBound::kMinEntryBytes + 2;           // 1 text
constexpr size_t kFaceFraming = SendSizeBound::kMinEntryBytes + 2 + 2;       // 1 index, 11 data
constexpr size_t kCustomFraming = SendSizeBound::kMinEntryBytes + 1 + 4 * 2;  // 1, 2, 4, 5
constexpr size_t kLocationFraming = SendSizeBound::kMinEntryBytes + 1 + 2 * 9 + 2;  // 1, 2 doubles, 3
// 2, 5, 8, 9, 13 numbers; 10, 12, 14, 15 texts; 21, 22, 24, 25, 31, 32,
// 33 numbers; 30 text.
constexpr size_t kImageFraming = SendSizeBound::kMinEntryBytes + 5 * 2 + 4 * 2 + 7 * 3 + 3;
// 2, 3 texts; 5 to 8 numbers; 9, 10 texts; 11 number; 22, 23 numbers; 25
// text.
constexpr size_t kVideoFraming = SendSizeBound::kMinEntryBytes + 1 + 2 * 2 + 4 * 2 + 2 * 2 + 2 + 2 * 3 + 3;
constexpr size_t kMergerFraming = SendSizeBound::kMinEntryBytes + 1 + 3 * 2;  // 4 title, 6 number, 8 text
// An optional or repeated text field: its tag and length.
constexpr size_t kTextFieldFraming = 2;

// The verbatim bytes and the framing of one element as the body encoder
// writes it; 0 for the kinds that travel only as the first of their kind
// (sound, file) or not at all.
size_t ElementBytes(const im::MessageBaseElement& element) {
  switch (element.element_type) {
    case im::kElementTypeText:
      return kTextFraming + static_cast<const im::TextElement&>(element).content.size();
    case im::kElementTypeCustom: {
      const auto& custom = static_cast<const im::CustomElement&>(element);
      return kCustomFraming + custom.data.size() + custom.description.size() + custom.extension.size() +
             custom.extra_text.size();
    }
    case im::kElementTypeLocation:
      return kLocationFraming + static_cast<const im::LocationElement&>(element).description.size();
    case im::kElementTypeFace:
      return kFaceFraming + static_cast<const im::FaceElement&>(element).data.size();
    case im::kElementTypeImage:
      return kImageFraming;
    case im::kElementTypeVideo:
      return kVideoFraming;
    case im::kElementTypeMerger: {
      const auto& merger = static_cast<const im::RelayElement&>(element);
      size_t bytes = kMergerFraming + merger.title.size() + merger.compatible_text.size();
      for (const std::string* text : {&merger.relay_buffer, &merger.relay_pb_key, &merger.relay_json_key}) {
        if (!text->empty()) bytes += kTextFieldFraming + text->size();
      }
      for (const std::string& line : merger.abstract_list) bytes += kTextFieldFraming + line.size();
      return bytes;
    }
    default:
      return 0;
  }
}

// The body of |message| without the list of its merged element. More than
// |limit| elements answer above |limit| (no request carries them).
size_t BodyBytes(const im::Message& message, size_t limit) {
  if (message.message_elements.size() > limit / SendSizeBound::kMinEntryBytes) return limit + 1;
  size_t bytes = message.cloud_custom_data.size();
  for (const auto& element : message.message_elements) {
    if (element == nullptr) continue;
    bytes += ElementBytes(*element);
    if (bytes > limit) return bytes;
  }
  return bytes;
}

}  // namespace

size_t SendSizeBound::Compute(const im::Message& message, size_t limit) {
  const size_t own = BodyBytes(message, limit);
  if (own > limit || !message.is_forward) return own;
  // A forward's list goes in a request of its own (relayed) or inline in a
  // small body: the larger of the two parts is a bound either way.
  const im::RelayElement* merger = nullptr;
  for (const auto& element : message.message_elements) {
    if (element != nullptr && element->element_type == im::kElementTypeMerger) {
      merger = static_cast<const im::RelayElement*>(element.get());
      break;
    }
  }
  if (merger == nullptr) return own;
  const std::vector<std::unique_ptr<im::Message>>& list = merger->message_list;
  if (list.size() > limit / kMinRelayedMessageBytes) return limit + 1;
  size_t listed = 0;
  for (const auto& inner : list) {
    if (inner == nullptr) continue;
    listed += kMinRelayedMessageBytes + BodyBytes(*inner, limit);
    if (listed > limit) return listed;
  }
  return std::max(own, listed);
}
