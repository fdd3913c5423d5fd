/*
 * Converts a message's elements to and from the protobuf body. Encode writes the first sound and
 * the first file straight into the rich text and wraps the other supported elements in one entry
 * each, then adds the custom data and the version. Decode reads file, sound and entries back in
 * that order, then hands system content to SystemElementDecoder. The element order can therefore
 * change on a round trip: a text followed by a sound comes back with the sound first. Encoding
 * also fills in missing names on the caller's elements.
 */
#include "core/message/wire/message_body_codec.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/foundation/util/common_util.h"
#include "core/message/wire/message_encoder.h"
#include "core/message/wire/system_element_decoder.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"

namespace {

using im::Message;

// Rich text fields.
constexpr uint32_t kEntryField = 2;
// File and sound lie beside the entries, not inside them, so Encode sends at most one of each per
// message.
constexpr uint32_t kFileField = 3;
constexpr uint32_t kSoundField = 4;
// Element fields inside an entry.
constexpr uint32_t kTextField = 1;
constexpr uint32_t kFaceField = 2;
constexpr uint32_t kImageField = 4;
constexpr uint32_t kVideoField = 19;
constexpr uint32_t kCustomField = 31;
constexpr uint32_t kLocationField = 32;
constexpr uint32_t kMergerField = 54;
// Written into sound, file and video; the service expects it, nobody reads it.
constexpr uint32_t kMediaVersion = 2;

// Fills the name in the element itself, so the local message shows the same name that is sent. A
// name that is already set is kept, and without a path the name stays empty.
void CompleteFileName(std::string* name, const std::string& path) {
  if (name->empty() && !path.empty()) *name = CommonUtil::GetFileName(path);
}

// Passes empty strings on as well; for the download URLs it is ReadUrls that drops them when
// decoding.
void AddStrings(PbFieldWriter* writer, uint32_t field, const std::vector<std::string>& values) {
  for (const std::string& value : values) writer->AddString(field, value);
}

// Repeated byte strings of |field|, empty ones dropped.
std::vector<std::string> ReadUrls(PbFieldReader* reader, uint32_t field) {
  std::vector<std::string> urls;
  const uint32_t count = reader->GetRepeatedStringSize(field);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& url = reader->GetRepeatedString(field, i);
    if (!url.empty()) urls.push_back(url);
  }
  return urls;
}

// Takes the sound by non-const reference because a missing name is completed before the fields are
// written.
void EncodeSound(PbFieldWriter* out, im::SoundElement& sound) {
  CompleteFileName(&sound.extra_text, sound.file_path);
  out->AddString(3, sound.uuid);
  out->AddString(5, sound.extra_text);
  out->AddUint32(6, sound.file_size);
  out->AddUint32(8, sound.duration);
  AddStrings(out, 31, sound.sound_download_url);
  out->AddUint32(32, kMediaVersion);
}

// Sends the file name as it stands, without deriving one from a path. For the size, 3000000000
// goes out as -1294967296, since it exceeds the signed 32-bit range.
void EncodeFile(PbFieldWriter* out, const im::FileElement& file) {
  out->AddString(3, file.file_uuid);
  out->AddString(5, file.file_name);
  // The size goes out as the 64-bit value of the signed 32-bit size.
  out->AddInt64(6, static_cast<int32_t>(file.file_size));
  AddStrings(out, 11, file.file_download_url);
  out->AddUint32(12, kMediaVersion);
}

// One UUID, that of the original, stands for all three sizes; DecodeImage copies it to the
// thumbnail and the large image. The large file size goes out under both 25 and 31, so keep the
// two in step.
void EncodeImage(PbFieldWriter* out, im::ImageElement& image) {
  CompleteFileName(&image.extra_text, image.origin_image_file_path);
  out->AddUint32(2, image.origin_image_file_size);
  out->AddUint32(5, static_cast<uint32_t>(image.format));
  out->AddUint32(8, image.origin_image_height);
  out->AddUint32(9, image.origin_image_width);
  out->AddString(10, image.origin_image_uuid);
  out->AddString(12, image.thumb_image_url);
  out->AddUint32(13, static_cast<uint32_t>(image.compress_type));
  out->AddString(14, image.large_image_url);
  out->AddString(15, image.origin_image_url);
  out->AddUint32(21, image.thumb_image_width);
  out->AddUint32(22, image.thumb_image_height);
  out->AddUint32(24, image.thumb_image_file_size);
  out->AddUint32(25, image.large_image_file_size);
  out->AddString(30, image.extra_text);
  out->AddUint32(31, image.large_image_file_size);
  out->AddUint32(32, image.large_image_width);
  out->AddUint32(33, image.large_image_height);
}

// Video and snapshot share this one message, each with its own type, UUID, size and URL list. The
// file name goes last, in field 25.
void EncodeVideo(PbFieldWriter* out, im::VideoElement& video) {
  CompleteFileName(&video.extra_text, video.video_file_path);
  out->AddString(2, video.video_type);
  out->AddString(3, video.video_uuid);
  out->AddUint32(5, video.video_duration);
  out->AddUint32(6, video.video_file_size);
  out->AddUint32(7, video.snapshot_width);
  out->AddUint32(8, video.snapshot_height);
  out->AddString(9, video.snapshot_uuid);
  out->AddString(10, video.snapshot_type);
  out->AddUint32(11, video.snapshot_file_size);
  AddStrings(out, 20, video.snapshot_download_url);
  AddStrings(out, 21, video.video_download_url);
  out->AddUint32(22, kMediaVersion);
  out->AddUint32(23, kMediaVersion);
  out->AddString(25, video.extra_text);
}

// The two keys and the buffer are left out when empty, while title, count and compatible text are
// passed on unconditionally. The layer limit flag that DecodeMerger reads from field 9 is not
// written here.
void EncodeMerger(PbFieldWriter* out, const im::RelayElement& merger) {
  if (!merger.relay_pb_key.empty()) out->AddString(1, merger.relay_pb_key);
  if (!merger.relay_json_key.empty()) out->AddString(2, merger.relay_json_key);
  if (!merger.relay_buffer.empty()) out->AddString(3, merger.relay_buffer);
  out->AddString(4, merger.title);
  AddStrings(out, 5, merger.abstract_list);
  out->AddUint32(6, merger.message_number);
  out->AddString(8, merger.compatible_text);
}

// One entry of the element list; elements that do not travel add nothing.
void EncodeEntry(PbFieldWriter* rich, im::MessageBaseElement& element) {
  // The casts below are unchecked, so element_type must match the real class of the object.
  switch (element.element_type) {
    case im::kElementTypeText:
      // Each case opens its own entry, so a type without a case leaves no empty entry behind.
      rich->AddMessage(kEntryField)->AddMessage(kTextField)->AddString(
          1, static_cast<im::TextElement&>(element).content);
      break;
    case im::kElementTypeCustom: {
      const auto& custom = static_cast<im::CustomElement&>(element);
      std::shared_ptr<PbFieldWriter> out = rich->AddMessage(kEntryField)->AddMessage(kCustomField);
      out->AddString(1, custom.description);
      out->AddString(2, custom.data);
      out->AddString(4, custom.extension);
      out->AddString(5, custom.extra_text);
      break;
    }
    case im::kElementTypeImage:
      EncodeImage(rich->AddMessage(kEntryField)->AddMessage(kImageField).get(),
                  static_cast<im::ImageElement&>(element));
      break;
    case im::kElementTypeVideo:
      EncodeVideo(rich->AddMessage(kEntryField)->AddMessage(kVideoField).get(),
                  static_cast<im::VideoElement&>(element));
      break;
    case im::kElementTypeLocation: {
      const auto& location = static_cast<im::LocationElement&>(element);
      std::shared_ptr<PbFieldWriter> out = rich->AddMessage(kEntryField)->AddMessage(kLocationField);
      out->AddDouble(1, location.longitude);
      out->AddDouble(2, location.latitude);
      out->AddString(3, location.description);
      break;
    }
    case im::kElementTypeFace: {
      const auto& face = static_cast<im::FaceElement&>(element);
      std::shared_ptr<PbFieldWriter> out = rich->AddMessage(kEntryField)->AddMessage(kFaceField);
      out->AddUint32(1, static_cast<uint32_t>(face.index));
      out->AddString(11, face.data);
      break;
    }
    case im::kElementTypeMerger:
      EncodeMerger(rich->AddMessage(kEntryField)->AddMessage(kMergerField).get(),
                   static_cast<im::RelayElement&>(element));
      break;
    default:
      break;
  }
}

// The conversation kind of the media upload that stored a sound or file.
uint32_t MediaBusinessID(const Message& message) {
  int32_t conversation_type = message.message_type;
  // Type 3 does not say whether the conversation is with a user or a group, so the group ID
  // decides: empty gives 1, otherwise 2.
  if (conversation_type == 3) conversation_type = message.group_id.empty() ? 1 : 2;
  return GetUploadConversationType(conversation_type);
}

// The business ID is not part of the body; it is worked out from the message, whose type and group
// ID must be set before decoding.
std::unique_ptr<im::FileElement> DecodeFile(PbFieldReader* in, const Message& message) {
  auto file = std::make_unique<im::FileElement>();
  file->file_uuid = in->GetString(3);
  file->file_name = in->GetString(5);
  file->file_size = in->GetUint32(6);
  file->file_download_url = ReadUrls(in, 11);
  file->business_id = MediaBusinessID(message);
  return file;
}

std::unique_ptr<im::SoundElement> DecodeSound(PbFieldReader* in, const Message& message) {
  auto sound = std::make_unique<im::SoundElement>();
  sound->uuid = in->GetString(3);
  sound->extra_text = in->GetString(5);
  sound->file_size = in->GetUint32(6);
  sound->duration = in->GetUint32(8);
  sound->sound_download_url = ReadUrls(in, 31);
  sound->business_id = MediaBusinessID(message);
  return sound;
}

std::unique_ptr<im::ImageElement> DecodeImage(PbFieldReader* in) {
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_file_size = in->GetUint32(2);
  image->format = in->GetInt32(5);
  image->origin_image_height = in->GetUint32(8);
  image->origin_image_width = in->GetUint32(9);
  image->origin_image_uuid = in->GetString(10);
  // Just one UUID travels, so all three sizes share it.
  image->thumb_image_uuid = image->origin_image_uuid;
  image->large_image_uuid = image->origin_image_uuid;
  image->thumb_image_url = in->GetString(12);
  image->compress_type = in->GetInt32(13);
  image->large_image_url = in->GetString(14);
  image->origin_image_url = in->GetString(15);
  image->thumb_image_width = in->GetUint32(21);
  image->thumb_image_height = in->GetUint32(22);
  image->thumb_image_file_size = in->GetUint32(24);
  image->extra_text = in->GetString(30);
  // Field 25 is the older copy of the large size; 31 decides.
  image->large_image_file_size = in->GetUint32(31);
  image->large_image_width = in->GetUint32(32);
  image->large_image_height = in->GetUint32(33);

  const uint32_t w = image->origin_image_width;
  const uint32_t h = image->origin_image_height;
  using Codec = MessageBodyCodec;
  // Sizes the sender gave are kept, and a side that is 0 is derived from the original, so the
  // original's sides must be read first. The height uses the same function with the arguments
  // swapped. If either original side is 0, the missing sides stay 0.
  if (image->thumb_image_width == 0) image->thumb_image_width = Codec::ScaledWidth(w, h, Codec::kThumbSideLimit);
  if (image->thumb_image_height == 0) image->thumb_image_height = Codec::ScaledWidth(h, w, Codec::kThumbSideLimit);
  if (image->large_image_width == 0) image->large_image_width = Codec::ScaledWidth(w, h, Codec::kLargeSideLimit);
  if (image->large_image_height == 0) image->large_image_height = Codec::ScaledWidth(h, w, Codec::kLargeSideLimit);
  return image;
}

std::unique_ptr<im::VideoElement> DecodeVideo(PbFieldReader* in) {
  auto video = std::make_unique<im::VideoElement>();
  video->video_type = in->GetString(2);
  video->video_uuid = in->GetString(3);
  video->video_duration = in->GetUint32(5);
  video->video_file_size = in->GetUint32(6);
  video->snapshot_width = in->GetUint32(7);
  video->snapshot_height = in->GetUint32(8);
  video->snapshot_uuid = in->GetString(9);
  video->snapshot_type = in->GetString(10);
  video->snapshot_file_size = in->GetUint32(11);
  video->snapshot_download_url = ReadUrls(in, 20);
  video->video_download_url = ReadUrls(in, 21);
  video->extra_text = in->GetString(25);
  return video;
}

std::unique_ptr<im::RelayElement> DecodeMerger(PbFieldReader* in) {
  auto merger = std::make_unique<im::RelayElement>();
  merger->relay_pb_key = in->GetString(1);
  merger->relay_json_key = in->GetString(2);
  merger->relay_buffer = in->GetString(3);
  merger->title = in->GetString(4);
  // Empty abstracts are kept, unlike empty URLs, so the list matches what was sent line for line.
  const uint32_t abstracts = in->GetRepeatedStringSize(5);
  for (uint32_t i = 0; i < abstracts; ++i) merger->abstract_list.push_back(in->GetRepeatedString(5, i));
  merger->message_number = in->GetUint32(6);
  merger->compatible_text = in->GetString(8);
  merger->layer_over_limit = in->GetUint32(9) != 0;
  return merger;
}

// Appends the elements one entry holds, in the fixed order of kinds.
void DecodeEntry(PbFieldReader* entry, Message* message) {
  auto& elements = message->message_elements;
  // The kinds are tried one after another without else, so an entry holding both a text and a face
  // gives two elements, text first, whatever their order on the wire. Encode puts a single kind in
  // an entry.
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kTextField)) {
    auto text = std::make_unique<im::TextElement>();
    text->content = in->GetString(1);
    elements.push_back(std::move(text));
  }
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kCustomField)) {
    auto custom = std::make_unique<im::CustomElement>();
    custom->description = in->GetString(1);
    custom->data = in->GetString(2);
    custom->extension = in->GetString(4);
    custom->extra_text = in->GetString(5);
    elements.push_back(std::move(custom));
  }
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kImageField)) elements.push_back(DecodeImage(in.get()));
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kVideoField)) elements.push_back(DecodeVideo(in.get()));
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kLocationField)) {
    auto location = std::make_unique<im::LocationElement>();
    location->longitude = in->GetDouble(1);
    location->latitude = in->GetDouble(2);
    location->description = in->GetString(3);
    elements.push_back(std::move(location));
  }
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kFaceField)) {
    auto face = std::make_unique<im::FaceElement>();
    face->index = in->GetInt32(1);
    face->data = in->GetString(11);
    elements.push_back(std::move(face));
  }
  if (std::shared_ptr<PbFieldReader> in = entry->GetMessage(kMergerField)) elements.push_back(DecodeMerger(in.get()));
}

void DecodeRichText(PbFieldReader* rich, Message* message) {
  auto& elements = message->message_elements;
  // File and sound come first, so they take up places under the element cap before the entries do.
  if (std::shared_ptr<PbFieldReader> in = rich->GetMessage(kFileField)) {
    elements.push_back(DecodeFile(in.get(), *message));
  }
  if (std::shared_ptr<PbFieldReader> in = rich->GetMessage(kSoundField)) {
    elements.push_back(DecodeSound(in.get(), *message));
  }
  const int entries = rich->GetRepeatedMessageSize(kEntryField);
  // The cap is tested between entries, which stops a long list early; the elements of a single
  // entry are all appended before the next test.
  for (int i = 0; i < entries && elements.size() < MessageEncoder::kMaxElements; ++i) {
    DecodeEntry(rich->GetRepeatedMessage(kEntryField, static_cast<uint32_t>(i)).get(), message);
  }
  // An entry may hold several elements: the last one can overshoot the cap.
  if (elements.size() > MessageEncoder::kMaxElements) elements.resize(MessageEncoder::kMaxElements);
}

}  // namespace

void MessageBodyCodec::Encode(PbFieldWriter* writer, Message& message) {
  // The entries (field 2) go first, then the file (3) and the sound (4):
  // fields added in ascending order need no sorting in the writer.
  std::shared_ptr<PbFieldWriter> rich = writer->AddMessage(1);
  // Held back until the loop ends, because their fields follow the entries. These pointers refer
  // to elements still owned by the message.
  im::SoundElement* sound = nullptr;
  const im::FileElement* file = nullptr;
  for (const auto& element : message.message_elements) {
    if (element == nullptr) continue;
    if (element->element_type == im::kElementTypeSound) {
      // The first sound wins and later ones are not sent; files are treated the same way.
      if (sound == nullptr) sound = static_cast<im::SoundElement*>(element.get());
    } else if (element->element_type == im::kElementTypeFile) {
      if (file == nullptr) file = static_cast<const im::FileElement*>(element.get());
    } else {
      EncodeEntry(rich.get(), *element);
    }
  }
  // The messages are opened here, once an element is known to exist, so a body without a file or
  // sound carries no empty field for it.
  if (file != nullptr) EncodeFile(rich->AddMessage(kFileField).get(), *file);
  if (sound != nullptr) EncodeSound(rich->AddMessage(kSoundField).get(), *sound);
  writer->AddString(4, message.cloud_custom_data);
  writer->AddUint64(5, message.message_version);
}

void MessageBodyCodec::Decode(PbFieldReader* reader, Message* message) {
  // Old elements go first, so decoding into a used message does not mix two bodies. With a null
  // reader the message ends up without elements and its other members are unchanged.
  message->message_elements.clear();
  if (reader == nullptr) return;
  if (std::shared_ptr<PbFieldReader> rich = reader->GetMessage(1)) DecodeRichText(rich.get(), message);

  if (reader->HasField(2)) {
    // The raw system bytes are stored before parsing, so they stay available even when they do not
    // parse or no decoder knows them. Without field 2 the previous content is left in place.
    message->message_content = reader->GetString(2);
    PbFieldReader system;
    if (system.ParseFromArray(message->message_content.data(), message->message_content.size())) {
      // The message passed here already has its rich text elements and raw content, but the custom
      // data and version are read afterwards, so a decoder must not rely on those two. The
      // resulting element is appended last and is not counted against the element cap.
      std::unique_ptr<im::MessageBaseElement> element = SystemElementDecoder::Decode(&system, *message);
      if (element != nullptr) message->message_elements.push_back(std::move(element));
    }
  }
  message->cloud_custom_data = reader->GetString(4);
  message->message_version = reader->GetUint64(5);
}

// Scales so that the shorter side fits |limit|, and returns the side given first. For 400 x 200
// and a limit of 100, the width is 400 * 100 / 200 = 200, and the swapped call for the height
// gives min(200, 100) = 100.
uint32_t MessageBodyCodec::ScaledWidth(uint32_t width, uint32_t height, uint32_t limit) {
  // An unknown side gives 0, which also keeps a zero height out of the division below.
  if (width == 0 || height == 0) return 0;
  // The first side is the shorter one here, so it is simply capped. Equal sides go on to the
  // scaling and come out the same: 300 x 300 with a limit of 100 gives 100 for both.
  if (width < height) return std::min(width, limit);
  // The shorter side already fits, so nothing is enlarged: 400 x 80 with a limit of 100 stays 400
  // wide.
  if (height <= limit) return width;
  // Single precision, as every client computes it, so that all of them show
  // the same derived size.
  const float scaled = static_cast<float>(width) * static_cast<float>(limit) / static_cast<float>(height);
  // Fractions are cut off, not rounded: 1000 x 300 with a limit of 100 gives 333.
  return static_cast<uint32_t>(std::floor(scaled));
}
