/*
 * Builds the line in two layers: Format writes the message's own fields, then appends what Element
 * returns for each element in list order. Element takes the kind word from the element's stored
 * type number but picks the fields by its C++ class, so the two are decided separately. Strings
 * pass through LineCommand::FormatField, which keeps a value with special characters readable as
 * one field. Nothing is kept between calls.
 */
#include "testing/client/message_printer.h"

#include <cstdio>

#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "core/model/message/message.h"
#include "testing/support/line_command.h"

namespace nerova::testing {

namespace {

// Fixed notation with six decimals, so 1.5 prints as "1.500000" and lines compare as plain text.
// snprintf bounds the write: a value needing more than 63 characters is cut, not overrun.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.6f", value);
  return text;
}

// Skips elements of other classes and stops at the first text element, even if its content is
// empty. A message without one also gives an empty string, so the caller cannot tell the two
// apart. Nested lists are not searched.
std::string FirstText(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (const auto* text = dynamic_cast<const im::TextElement*>(element.get())) return text->content;
  }
  return std::string();
}

// Measures the first URL alone; further ones leave no trace in the line. An empty list gives 0,
// which also avoids calling front() on an empty vector.
size_t UrlLength(const std::vector<std::string>& urls) { return urls.empty() ? 0 : urls.front().size(); }

// A text longer than this is shown by its length, its first bytes and a
// checksum of the whole, so a line stays short enough to read and match.
constexpr size_t kShownTextBytes = 1024;
constexpr size_t kShownHeadBytes = 16;

// FNV-1a of |text|, in hexadecimal.
std::string Checksum(const std::string& text) {
  // The 64-bit FNV offset basis. The multiplication below relies on unsigned overflow wrapping
  // modulo 2^64.
  uint64_t hash = 14695981039346656037ULL;
  // XOR before multiply is what makes this the 1a variant. The unsigned char matters: a signed
  // byte above 0x7f would be sign-extended and alter the upper bits of the hash.
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  // Sixteen hexadecimal digits plus the terminator; the zero padding in the format keeps the width
  // constant for small hashes.
  char out[17];
  std::snprintf(out, sizeof(out), "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

// The returned text starts with a space, and so does each field added to it, so Format can append
// it without a separator.
std::string Element(const std::string& prefix, const im::MessageBaseElement& element) {
  // Qualifies the key with the element's prefix: prefix "e0" and key "size" give " e0.size=...".
  // This keeps elements of the same kind distinct within a line.
  auto field = [&prefix](const std::string& key, const std::string& value) {
    std::string text = " ";
    text += LineCommand::FormatField(prefix + "." + key, value);
    return text;
  };
  auto count = [&field](const std::string& key, uint64_t value) { return field(key, std::to_string(value)); };
  // Written before the class is examined, so an element matching none of the casts below still
  // shows its kind, just without fields.
  std::string line = " " + prefix + "=" + MessagePrinter::KindName(element.element_type);
  if (const auto* text = dynamic_cast<const im::TextElement*>(&element)) {
    const std::string& content = text->content;
    // The limit is inclusive: 1024 bytes print whole, while 1025 bytes print as the first 16,
    // text_len=1025 and the checksum. The checksum covers the full content, so texts with equal
    // heads and lengths can still be told apart.
    if (content.size() <= kShownTextBytes) {
      line += field("text", content);
    } else {
      line += field("text", content.substr(0, kShownHeadBytes)) + count("text_len", content.size()) +
              field("text_sum", Checksum(content));
    }
  } else if (const auto* custom = dynamic_cast<const im::CustomElement*>(&element)) {
    line += field("data", custom->data) + field("desc", custom->description) + field("ext", custom->extension);
  } else if (const auto* face = dynamic_cast<const im::FaceElement*>(&element)) {
    line += field("index", std::to_string(face->index)) + field("data", face->data);
  } else if (const auto* location = dynamic_cast<const im::LocationElement*>(&element)) {
    line += field("desc", location->description) + field("lat", Number(location->latitude)) +
            field("lon", Number(location->longitude));
  } else if (const auto* image = dynamic_cast<const im::ImageElement*>(&element)) {
    // Only the origin image's values are printed. Its URL is a single string, so its length is
    // taken directly instead of through UrlLength.
    line += field("uuid", image->origin_image_uuid) + count("size", image->origin_image_file_size) +
            count("width", image->origin_image_width) + count("height", image->origin_image_height) +
            count("url_len", image->origin_image_url.size());
  } else if (const auto* sound = dynamic_cast<const im::SoundElement*>(&element)) {
    line += field("uuid", sound->uuid) + count("size", sound->file_size) + count("duration", sound->duration) +
            count("url_len", UrlLength(sound->sound_download_url));
  } else if (const auto* video = dynamic_cast<const im::VideoElement*>(&element)) {
    line += field("uuid", video->video_uuid) + count("size", video->video_file_size) +
            count("duration", video->video_duration) + field("snapshot_uuid", video->snapshot_uuid) +
            count("snapshot_size", video->snapshot_file_size) + count("url_len", UrlLength(video->video_download_url));
  } else if (const auto* file = dynamic_cast<const im::FileElement*>(&element)) {
    line += field("uuid", file->file_uuid) + field("name", file->file_name) + count("size", file->file_size) +
            count("url_len", UrlLength(file->file_download_url));
  } else if (const auto* relay = dynamic_cast<const im::RelayElement*>(&element)) {
    // "count" is the number of inner messages held decoded in the list, whereas "number" is the
    // element's own stored figure; the two can differ when the list is still encoded. The empty
    // check must come before front(), and "first" is then printed empty.
    line += field("title", relay->title) + count("count", relay->message_list.size()) +
            count("number", relay->message_number) + count("key_len", relay->relay_pb_key.size()) +
            count("buffer_len", relay->relay_buffer.size()) +
            field("first", relay->message_list.empty() ? std::string() : FirstText(*relay->message_list.front()));
  }
  return line;
}

}  // namespace

std::string MessagePrinter::KindName(int32_t type) {
  switch (type) {
    case im::kElementTypeText:
      return "text";
    case im::kElementTypeCustom:
      return "custom";
    case im::kElementTypeImage:
      return "image";
    case im::kElementTypeSound:
      return "sound";
    case im::kElementTypeVideo:
      return "video";
    case im::kElementTypeFile:
      return "file";
    case im::kElementTypeLocation:
      return "location";
    case im::kElementTypeFace:
      return "face";
    case im::kElementTypeGroupTips:
      return "tips";
    case im::kElementTypeMerger:
      return "merger";
    default:
      // Keeps an unlisted type visible by its number instead of failing.
      return "kind" + std::to_string(type);
  }
}

std::string MessagePrinter::Format(const im::Message& m) {
  // Every field is written even when empty or zero, so the set and order of the leading fields
  // never vary. The conditionals need their parentheses because ?: binds more loosely than +.
  std::string line = LineCommand::FormatField("id", m.GetMessageUniqueID()) + " type=" + std::to_string(m.message_type) +
                     " " + LineCommand::FormatField("sender", m.sender_user_id) + " " +
                     LineCommand::FormatField("receiver", m.receiver_user_id) + " " +
                     LineCommand::FormatField("group", m.group_id) + " seq=" + std::to_string(m.sequence) +
                     " random=" + std::to_string(m.random) + " time=" + std::to_string(m.server_time) +
                     " client_time=" + std::to_string(m.client_time) + " sub=" + std::to_string(m.message_sub_type) +
                     " status=" + std::to_string(m.message_status) + " online=" + (m.IsOnlineOnly() ? "1" : "0") +
                     " self=" + (m.is_message_sender ? "1" : "0") +
                     " elements=" + std::to_string(m.message_elements.size()) + " " +
                     LineCommand::FormatField("nick", m.sender_user_info.nick_name);
  // Numbering starts at 0 and follows the list, so a message with two elements yields e0 and e1.
  // The pointers are dereferenced here and must not be null.
  for (size_t i = 0; i < m.message_elements.size(); ++i) {
    std::string prefix = "e";
    prefix += std::to_string(i);
    line += Element(prefix, *m.message_elements[i]);
  }
  return line;
}

}  // namespace nerova::testing
