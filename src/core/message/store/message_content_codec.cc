/*
 * Turns a message's content elements into protobuf entries and rebuilds the elements from them. On
 * the way out, one sub-message is opened per non-null element, and a switch on the element's type
 * tag picks the code that fills it. On the way in, an entry is probed for the known element
 * fields, and what it holds is collected in two lists that are merged into the message from
 * opposite ends. Encoders and decoders are paired by hand: a field number or integer kind changed
 * in one must change in the other, and blobs already stored keep the old layout.
 */
#include "core/message/store/message_content_codec.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/util/common_util.h"
#include "core/message/store/group_tips_storage_codec.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"

namespace {

using Codec = MessageContentCodec;

// Numbers the stored form keeps as int32 varints: a 32-bit value at or
// above 2^31 is written sign-extended and read back as its low 32 bits.
void AddInt32Of(PbFieldWriter* out, uint32_t field, uint32_t value) {
  // For example, 3,000,000,000 is cast to -1,294,967,296 and written as that; the decoders'
  // GetUint32 keeps the low 32 bits, which are 3,000,000,000 again. Values below 2^31 pass through
  // the cast unchanged.
  out->AddInt32(field, static_cast<int32_t>(value));
}

// Writes one occurrence of the field per string, in vector order, which is the order ReadStrings
// fetches them by index. An empty vector writes nothing.
void AddStrings(PbFieldWriter* out, uint32_t field, const std::vector<std::string>& values) {
  for (const std::string& value : values) out->AddString(field, value);
}

// The cap is applied before the reserve, so a damaged or oversized blob cannot ask for more than
// 10,000 slots here. Of 12,000 stored strings the first 10,000 are returned and the rest dropped
// without an error.
std::vector<std::string> ReadStrings(PbFieldReader* in, uint32_t field) {
  const uint32_t count = std::min(in->GetRepeatedStringSize(field), GroupTipsStorageCodec::kMaxListEntries);
  std::vector<std::string> values;
  values.reserve(count);
  for (uint32_t i = 0; i < count; ++i) values.push_back(in->GetRepeatedString(field, i));
  return values;
}

// An empty file name takes the name of the local path, as on the wire.
void CompleteFileName(std::string* name, const std::string& path) {
  // A name that is already set wins over the path, and with both empty the name stays empty. The
  // result is written through the pointer into the caller's element, so the message in memory
  // changes too, not just the stored bytes.
  if (name->empty() && !path.empty()) *name = CommonUtil::GetFileName(path);
}

// The element is mutable only for the name completion, which has to run before field 18 is written
// or the blob would keep the empty name.
void EncodeImage(PbFieldWriter* out, im::ImageElement* image) {
  CompleteFileName(&image->extra_text, image->origin_image_file_path);
  // Only the original's UUID is stored; DecodeImage hands it to the thumb and large sizes as well.
  out->AddString(1, image->origin_image_uuid);
  AddInt32Of(out, 2, image->origin_image_height);
  AddInt32Of(out, 3, image->origin_image_width);
  AddInt32Of(out, 4, image->origin_image_file_size);
  AddInt32Of(out, 5, image->thumb_image_height);
  AddInt32Of(out, 6, image->thumb_image_width);
  AddInt32Of(out, 7, image->thumb_image_file_size);
  AddInt32Of(out, 8, image->large_image_height);
  AddInt32Of(out, 9, image->large_image_width);
  AddInt32Of(out, 10, image->large_image_file_size);
  out->AddString(11, image->origin_image_url);
  out->AddString(12, image->thumb_image_url);
  out->AddString(13, image->large_image_url);
  // These two are signed in the element, so they skip AddInt32Of and are read back with GetInt32.
  // Field 14 is neither written nor read.
  out->AddInt32(15, image->compress_type);
  out->AddInt32(16, image->format);
  out->AddString(17, image->origin_image_file_path);
  out->AddString(18, image->extra_text);
}

std::unique_ptr<im::ImageElement> DecodeImage(PbFieldReader* in) {
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_uuid = in->GetString(1);
  // The stored form has a single UUID for the three sizes, so both copies come from the value just
  // read and must follow that read.
  image->thumb_image_uuid = image->origin_image_uuid;
  image->large_image_uuid = image->origin_image_uuid;
  image->origin_image_height = in->GetUint32(2);
  image->origin_image_width = in->GetUint32(3);
  image->origin_image_file_size = in->GetUint32(4);
  image->thumb_image_height = in->GetUint32(5);
  image->thumb_image_width = in->GetUint32(6);
  image->thumb_image_file_size = in->GetUint32(7);
  image->large_image_height = in->GetUint32(8);
  image->large_image_width = in->GetUint32(9);
  image->large_image_file_size = in->GetUint32(10);
  image->origin_image_url = in->GetString(11);
  image->thumb_image_url = in->GetString(12);
  image->large_image_url = in->GetString(13);
  image->compress_type = in->GetInt32(15);
  image->format = in->GetInt32(16);
  image->origin_image_file_path = in->GetString(17);
  image->extra_text = in->GetString(18);
  return image;
}

void EncodeSound(PbFieldWriter* out, im::SoundElement* sound) {
  // Must precede the write of field 9, which stores the completed name. Fields 4 and 7 are left
  // unused by both sound functions.
  CompleteFileName(&sound->extra_text, sound->file_path);
  out->AddString(1, sound->uuid);
  AddInt32Of(out, 2, sound->file_size);
  AddInt32Of(out, 3, sound->duration);
  out->AddString(5, sound->file_path);
  AddInt32Of(out, 6, sound->business_id);
  AddStrings(out, 8, sound->sound_download_url);
  out->AddString(9, sound->extra_text);
}

std::unique_ptr<im::SoundElement> DecodeSound(PbFieldReader* in) {
  auto sound = std::make_unique<im::SoundElement>();
  sound->uuid = in->GetString(1);
  sound->file_size = in->GetUint32(2);
  sound->duration = in->GetUint32(3);
  sound->file_path = in->GetString(5);
  sound->business_id = in->GetUint32(6);
  sound->sound_download_url = ReadStrings(in, 8);
  sound->extra_text = in->GetString(9);
  return sound;
}

// Unlike image, sound and video, the file element is const here: its name is stored as it stands,
// with no completion from the local path.
void EncodeFile(PbFieldWriter* out, const im::FileElement& file) {
  out->AddString(1, file.file_uuid);
  out->AddString(2, file.file_name);
  // The cast to int32 comes before the widening to 64 bits, so a size from 2^31 to 2^32 - 1 goes
  // out sign-extended, just as AddInt32Of would write it. DecodeFile recovers it from the low 32
  // bits.
  out->AddInt64(3, static_cast<int32_t>(file.file_size));
  out->AddString(5, file.file_path);
  AddInt32Of(out, 6, file.business_id);
  AddStrings(out, 8, file.file_download_url);
}

std::unique_ptr<im::FileElement> DecodeFile(PbFieldReader* in) {
  auto file = std::make_unique<im::FileElement>();
  file->file_uuid = in->GetString(1);
  file->file_name = in->GetString(2);
  file->file_size = in->GetUint32(3);
  file->file_path = in->GetString(5);
  file->business_id = in->GetUint32(6);
  file->file_download_url = ReadStrings(in, 8);
  return file;
}

// One element describes two files, the video and its snapshot, each with its own UUID, path, size
// and URL list. The single name in field 18 is completed from the video's path, not the
// snapshot's.
void EncodeVideo(PbFieldWriter* out, im::VideoElement* video) {
  CompleteFileName(&video->extra_text, video->video_file_path);
  AddInt32Of(out, 1, video->video_file_size);
  AddInt32Of(out, 2, video->video_duration);
  out->AddString(3, video->video_type);
  out->AddString(4, video->video_uuid);
  out->AddString(5, video->video_file_path);
  AddInt32Of(out, 6, video->snapshot_height);
  AddInt32Of(out, 7, video->snapshot_width);
  AddInt32Of(out, 8, video->snapshot_file_size);
  out->AddString(9, video->snapshot_type);
  out->AddString(10, video->snapshot_uuid);
  out->AddString(11, video->snapshot_file_path);
  AddInt32Of(out, 13, video->business_id);
  AddStrings(out, 16, video->snapshot_download_url);
  AddStrings(out, 17, video->video_download_url);
  out->AddString(18, video->extra_text);
}

std::unique_ptr<im::VideoElement> DecodeVideo(PbFieldReader* in) {
  auto video = std::make_unique<im::VideoElement>();
  video->video_file_size = in->GetUint32(1);
  video->video_duration = in->GetUint32(2);
  video->video_type = in->GetString(3);
  video->video_uuid = in->GetString(4);
  video->video_file_path = in->GetString(5);
  video->snapshot_height = in->GetUint32(6);
  video->snapshot_width = in->GetUint32(7);
  video->snapshot_file_size = in->GetUint32(8);
  video->snapshot_type = in->GetString(9);
  video->snapshot_uuid = in->GetString(10);
  video->snapshot_file_path = in->GetString(11);
  video->business_id = in->GetUint32(13);
  // Field 16 belongs to the snapshot and 17 to the video. Both are string lists, so swapping the
  // numbers would still parse and only mix up the URLs.
  video->snapshot_download_url = ReadStrings(in, 16);
  video->video_download_url = ReadStrings(in, 17);
  video->extra_text = in->GetString(18);
  return video;
}

void EncodeMerger(PbFieldWriter* out, const im::RelayElement& merger) {
  out->AddString(1, merger.relay_pb_key);
  out->AddString(2, merger.relay_json_key);
  out->AddString(3, merger.relay_buffer);
  out->AddString(4, merger.title);
  AddStrings(out, 5, merger.abstract_list);
  // Written as a plain uint32, not through AddInt32Of; GetUint32 reads either form.
  out->AddUint32(6, merger.message_number);
  out->AddString(8, merger.compatible_text);
  // The flag travels as 0 or 1, and DecodeMerger takes any nonzero value as true.
  out->AddUint32(9, merger.layer_over_limit ? 1 : 0);
}

std::unique_ptr<im::RelayElement> DecodeMerger(PbFieldReader* in) {
  auto merger = std::make_unique<im::RelayElement>();
  merger->relay_pb_key = in->GetString(1);
  merger->relay_json_key = in->GetString(2);
  merger->relay_buffer = in->GetString(3);
  merger->title = in->GetString(4);
  merger->abstract_list = ReadStrings(in, 5);
  merger->message_number = in->GetUint32(6);
  merger->compatible_text = in->GetString(8);
  merger->layer_over_limit = in->GetUint32(9) != 0;
  return merger;
}

// Fills one entry from |element|; an element kind the storage does not keep
// leaves the entry empty, and the writer then leaves it out.
void EncodeElement(PbFieldWriter* entry, im::MessageBaseElement* element) {
  // The casts below are unchecked, so element_type must agree with the element's real class; a
  // wrong tag would read the object as another type. The raw pointers from get() are used only
  // during the encoder call, while the handle returned by AddMessage still exists.
  switch (element->element_type) {
    case im::kElementTypeText:
      entry->AddMessage(Codec::kTextField)->AddString(1, static_cast<im::TextElement*>(element)->content);
      break;
    case im::kElementTypeCustom: {
      auto* custom = static_cast<im::CustomElement*>(element);
      auto out = entry->AddMessage(Codec::kCustomField);
      out->AddString(1, custom->data);
      out->AddString(2, custom->description);
      out->AddString(3, custom->extension);
      out->AddString(4, custom->extra_text);
      break;
    }
    case im::kElementTypeImage:
      EncodeImage(entry->AddMessage(Codec::kImageField).get(), static_cast<im::ImageElement*>(element));
      break;
    case im::kElementTypeSound:
      EncodeSound(entry->AddMessage(Codec::kSoundField).get(), static_cast<im::SoundElement*>(element));
      break;
    case im::kElementTypeVideo:
      EncodeVideo(entry->AddMessage(Codec::kVideoField).get(), static_cast<im::VideoElement*>(element));
      break;
    case im::kElementTypeFile:
      EncodeFile(entry->AddMessage(Codec::kFileField).get(), *static_cast<im::FileElement*>(element));
      break;
    case im::kElementTypeLocation: {
      auto* location = static_cast<im::LocationElement*>(element);
      auto out = entry->AddMessage(Codec::kLocationField);
      out->AddString(1, location->description);
      out->AddDouble(2, location->longitude);
      out->AddDouble(3, location->latitude);
      break;
    }
    case im::kElementTypeFace: {
      auto* face = static_cast<im::FaceElement*>(element);
      auto out = entry->AddMessage(Codec::kFaceField);
      out->AddInt32(1, face->index);
      out->AddString(2, face->data);
      break;
    }
    case im::kElementTypeGroupTips:
      GroupTipsStorageCodec::Encode(entry->AddMessage(Codec::kGroupTipsField).get(),
                                    static_cast<im::GroupTipsElement*>(element));
      break;
    case im::kElementTypeMerger:
      EncodeMerger(entry->AddMessage(Codec::kMergerField).get(), *static_cast<im::RelayElement*>(element));
      break;
    default:
      break;
  }
}

// The elements of one entry, in the order the stored form is read.
void DecodeEntry(PbFieldReader* entry, std::vector<std::unique_ptr<im::MessageBaseElement>>* front,
                 std::vector<std::unique_ptr<im::MessageBaseElement>>* back) {
  // The fields are tested one after another, not as alternatives, so an entry holding several
  // yields several elements. Their order follows these tests, not the order in the blob: an entry
  // with an image and a text gives the text first. An entry with none of the fields adds nothing.
  if (auto in = entry->GetMessage(Codec::kTextField)) {
    auto text = std::make_unique<im::TextElement>();
    text->content = in->GetString(1);
    back->push_back(std::move(text));
  }
  if (auto in = entry->GetMessage(Codec::kCustomField)) {
    auto custom = std::make_unique<im::CustomElement>();
    custom->data = in->GetString(1);
    custom->description = in->GetString(2);
    custom->extension = in->GetString(3);
    custom->extra_text = in->GetString(4);
    back->push_back(std::move(custom));
  }
  if (auto in = entry->GetMessage(Codec::kImageField)) back->push_back(DecodeImage(in.get()));
  // Sound here and file below are the two kinds that go into the front list.
  if (auto in = entry->GetMessage(Codec::kSoundField)) front->push_back(DecodeSound(in.get()));
  if (auto in = entry->GetMessage(Codec::kVideoField)) back->push_back(DecodeVideo(in.get()));
  if (auto in = entry->GetMessage(Codec::kFileField)) front->push_back(DecodeFile(in.get()));
  if (auto in = entry->GetMessage(Codec::kLocationField)) {
    auto location = std::make_unique<im::LocationElement>();
    location->description = in->GetString(1);
    location->longitude = in->GetDouble(2);
    location->latitude = in->GetDouble(3);
    back->push_back(std::move(location));
  }
  if (auto in = entry->GetMessage(Codec::kFaceField)) {
    auto face = std::make_unique<im::FaceElement>();
    face->index = in->GetInt32(1);
    face->data = in->GetString(2);
    back->push_back(std::move(face));
  }
  if (auto in = entry->GetMessage(Codec::kMergerField)) back->push_back(DecodeMerger(in.get()));
  if (auto in = entry->GetMessage(Codec::kGroupTipsField)) back->push_back(GroupTipsStorageCodec::Decode(in.get()));
}

}  // namespace

void MessageContentCodec::EncodeMessageContent(PbFieldWriter* writer, uint32_t field, im::Message* message) {
  if (writer == nullptr || message == nullptr) return;
  for (auto& element : message->message_elements) {
    // A null slot produces no entry, so entry numbers can differ from list positions: for the list
    // A, null, B the stored entries are A and B.
    if (!element) continue;
    EncodeElement(writer->AddMessage(field).get(), element.get());
  }
}

void MessageContentCodec::DecodeMessageContent(PbFieldReader* reader, uint32_t field, im::Message* message) {
  if (reader == nullptr || message == nullptr) return;
  // Elements already in the message stay and count towards kMaxElements, so a caller that wants
  // only the stored ones has to pass an empty list.
  auto& elements = message->message_elements;
  const int entries = reader->GetRepeatedMessageSize(field);
  // The size is tested before each entry and again before each insertion below, because one entry
  // can yield more than one element. With 999 elements in the list, an entry with a text and an
  // image adds the text and drops the image.
  for (int i = 0; i < entries && elements.size() < kMaxElements; ++i) {
    std::vector<std::unique_ptr<im::MessageBaseElement>> front;
    std::vector<std::unique_ptr<im::MessageBaseElement>> back;
    // The front list is merged first, so when one slot is left a sound or file takes it ahead of
    // the entry's other elements.
    DecodeEntry(reader->GetRepeatedMessage(field, static_cast<uint32_t>(i)).get(), &front, &back);
    // Sound and file go to the front of the list, everything else to the end.
    for (auto& element : front) {
      if (elements.size() >= kMaxElements) break;
      // Inserting at the beginning reverses the order among sounds and files. Entries text, S1, S2
      // become text, then S1 text, then S2 S1 text. Elements that were in the message before the
      // call also end up behind them.
      elements.insert(elements.begin(), std::move(element));
    }
    for (auto& element : back) {
      if (elements.size() >= kMaxElements) break;
      elements.push_back(std::move(element));
    }
  }
}
