#include "core/message/send/send_size_bound.h"

#include <algorithm>

#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/message/message.h"

namespace {

// The verbatim bytes and entry framing of one element as the body encoder
// writes it; 0 for the kinds that travel only as the first of their kind
// (sound, file) or not at all.
size_t ElementBytes(const im::MessageBaseElement& element) {
  switch (element.element_type) {
    case im::kElementTypeText:
      return SendSizeBound::kMinEntryBytes + static_cast<const im::TextElement&>(element).content.size();
    case im::kElementTypeCustom: {
      const auto& custom = static_cast<const im::CustomElement&>(element);
      return SendSizeBound::kMinEntryBytes + custom.data.size() + custom.description.size() +
             custom.extension.size() + custom.extra_text.size();
    }
    case im::kElementTypeLocation:
      return SendSizeBound::kMinEntryBytes + static_cast<const im::LocationElement&>(element).description.size();
    case im::kElementTypeFace:
      return SendSizeBound::kMinEntryBytes + static_cast<const im::FaceElement&>(element).data.size();
    case im::kElementTypeImage:
    case im::kElementTypeVideo:
      return SendSizeBound::kMinEntryBytes;
    case im::kElementTypeMerger: {
      const auto& merger = static_cast<const im::RelayElement&>(element);
      size_t bytes = SendSizeBound::kMinEntryBytes + merger.title.size() + merger.compatible_text.size() +
                     merger.relay_buffer.size() + merger.relay_pb_key.size() + merger.relay_json_key.size();
      for (const std::string& line : merger.abstract_list) bytes += line.size();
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
