// The element values. Sound, video, file and merger elements own a clone of
// the engine's element in obj_ptr; a received text element holds its
// message's record there; the others carry no engine record.
#include <memory>

#include "api/cpp/values/kev_string_borrow.h"
#include "api/cpp/values/message_record.h"
#include "core/model/element/message_base_element.h"
#include "nerova/V2KEVMessage.h"

namespace {

// The void pointer must have been stored as an im::MessageBaseElement*, since the cast back from
// void* applies no adjustment. The clone leaves its unique_ptr here, so the caller owns it and
// frees it with DeleteEngineElement. Null gives null, so an element without an engine element
// copies to another one without.
void* CloneEngineElement(const void* element) {
  if (element == nullptr) return nullptr;
  return static_cast<const im::MessageBaseElement*>(element)->Clone().release();
}

// Takes the pointer by reference so that it is null afterwards and a second call frees nothing.
void DeleteEngineElement(void*& element) {
  delete static_cast<im::MessageBaseElement*>(element);
  element = nullptr;
}

}  // namespace

// elemType is the tag by which CopyElement picks the class to cast to, so the derived constructors
// below set their own value after this one has run.
V2KEVElem::V2KEVElem() : elemType(V2KEV_ELEM_TYPE_NONE) {}
V2KEVElem::V2KEVElem(const V2KEVElem& other) = default;
V2KEVElem& V2KEVElem::operator=(const V2KEVElem& other) = default;
V2KEVElem::~V2KEVElem() = default;

// A received text element holds its message's record in obj_ptr and its text
// may read the record's bytes; copies hold the record too and share them.
V2KEVTextElem::V2KEVTextElem() { elemType = V2KEV_ELEM_TYPE_TEXT; }
V2KEVTextElem::V2KEVTextElem(const V2KEVTextElem& other) : V2KEVElem(other) {
  // The reference is taken before the text is shared, so this element already holds the bytes by
  // the time its text points at them.
  obj_ptr = other.obj_ptr ? static_cast<MessageRecord*>(other.obj_ptr)->Ref() : nullptr;
  KEVStringBorrow::CopySharing(&text, other.text);
}
V2KEVTextElem& V2KEVTextElem::operator=(const V2KEVTextElem& other) {
  if (this == &other) return *this;
  // Saved before obj_ptr is overwritten below. If both elements already hold the same record, the
  // new reference is taken before the old one is dropped, so the record is held throughout.
  MessageRecord* old = static_cast<MessageRecord*>(obj_ptr);
  V2KEVElem::operator=(other);
  obj_ptr = other.obj_ptr ? static_cast<MessageRecord*>(other.obj_ptr)->Ref() : nullptr;
  KEVStringBorrow::CopySharing(&text, other.text);
  // Released last: this element's old text may read it until replaced.
  MessageRecord::Unref(old);
  return *this;
}
// obj_ptr is null for a text element that came from no received message, so Unref is called with
// null here and in the assignment above.
V2KEVTextElem::~V2KEVTextElem() { MessageRecord::Unref(static_cast<MessageRecord*>(obj_ptr)); }

V2KEVCustomElem::V2KEVCustomElem() { elemType = V2KEV_ELEM_TYPE_CUSTOM; }
V2KEVCustomElem::V2KEVCustomElem(const V2KEVCustomElem& other) = default;
V2KEVCustomElem& V2KEVCustomElem::operator=(const V2KEVCustomElem& other) = default;
V2KEVCustomElem::~V2KEVCustomElem() = default;

V2KEVImage::V2KEVImage() : type(1), size(0), width(0), height(0) {}
V2KEVImage::V2KEVImage(const V2KEVImage& other) = default;
V2KEVImage& V2KEVImage::operator=(const V2KEVImage& other) = default;
V2KEVImage::~V2KEVImage() = default;

V2KEVImageElem::V2KEVImageElem() { elemType = V2KEV_ELEM_TYPE_IMAGE; }
V2KEVImageElem::V2KEVImageElem(const V2KEVImageElem& other) = default;
V2KEVImageElem& V2KEVImageElem::operator=(const V2KEVImageElem& other) = default;
V2KEVImageElem::~V2KEVImageElem() = default;

// The owning elements: a copy clones the engine element, an assignment frees
// its own first, and self-assignment changes nothing.
#define NEROVA_OWNING_ELEMENT(Class, copy_fields)                  \
  Class::Class(const Class& other) : V2KEVElem(other) {            \
    obj_ptr = CloneEngineElement(other.obj_ptr);                   \
    copy_fields;                                                   \
  }                                                                \
  Class& Class::operator=(const Class& other) {                    \
    if (this == &other) return *this;                              \
    DeleteEngineElement(obj_ptr);                                  \
    V2KEVElem::operator=(other);                                   \
    obj_ptr = CloneEngineElement(other.obj_ptr);                   \
    copy_fields;                                                   \
    return *this;                                                  \
  }                                                                \
  Class::~Class() { DeleteEngineElement(obj_ptr); }

V2KEVSoundElem::V2KEVSoundElem() : dataSize(0), duration(0) { elemType = V2KEV_ELEM_TYPE_SOUND; }
// The parentheses make the field list one macro argument despite its commas, and the comma
// operator runs the assignments in order as one statement. Only the fields named here are copied,
// so a new field of the class must be added to this list or copies lose it.
NEROVA_OWNING_ELEMENT(V2KEVSoundElem, (path = other.path, uuid = other.uuid, dataSize = other.dataSize,
                                       duration = other.duration))

V2KEVVideoElem::V2KEVVideoElem()
    : videoSize(0), duration(0), snapshotSize(0), snapshotWidth(0), snapshotHeight(0) {
  elemType = V2KEV_ELEM_TYPE_VIDEO;
}
NEROVA_OWNING_ELEMENT(V2KEVVideoElem,
                      (videoPath = other.videoPath, snapshotPath = other.snapshotPath, videoUUID = other.videoUUID,
                       videoSize = other.videoSize, videoType = other.videoType, duration = other.duration,
                       snapshotUUID = other.snapshotUUID, snapshotSize = other.snapshotSize,
                       snapshotWidth = other.snapshotWidth, snapshotHeight = other.snapshotHeight))

V2KEVFileElem::V2KEVFileElem() : fileSize(0) { elemType = V2KEV_ELEM_TYPE_FILE; }
// The clone is what keeps GetUrl and DownloadFile usable on a copy: both refuse when obj_ptr is
// null, so a copy of an element without an engine element is refused just like its source.
NEROVA_OWNING_ELEMENT(V2KEVFileElem, (path = other.path, uuid = other.uuid, filename = other.filename,
                                      fileSize = other.fileSize))

V2KEVMergerElem::V2KEVMergerElem() : layersOverLimit(false) { elemType = V2KEV_ELEM_TYPE_MERGER; }
// DownloadMergerMessage likewise needs obj_ptr; with its own clone, a copy can still be asked for
// the merged messages after its source is destroyed.
NEROVA_OWNING_ELEMENT(V2KEVMergerElem, (layersOverLimit = other.layersOverLimit, title = other.title,
                                        abstractList = other.abstractList))

#undef NEROVA_OWNING_ELEMENT

V2KEVLocationElem::V2KEVLocationElem() : longitude(0), latitude(0) { elemType = V2KEV_ELEM_TYPE_LOCATION; }
// No engine element is held here, so the defaulted copy is enough; a field that owned something
// would need the macro's treatment.
V2KEVLocationElem::V2KEVLocationElem(const V2KEVLocationElem& other) = default;
V2KEVLocationElem& V2KEVLocationElem::operator=(const V2KEVLocationElem& other) = default;
V2KEVLocationElem::~V2KEVLocationElem() = default;

V2KEVFaceElem::V2KEVFaceElem() : index(0) { elemType = V2KEV_ELEM_TYPE_FACE; }
V2KEVFaceElem::V2KEVFaceElem(const V2KEVFaceElem& other) = default;
V2KEVFaceElem& V2KEVFaceElem::operator=(const V2KEVFaceElem& other) = default;
V2KEVFaceElem::~V2KEVFaceElem() = default;

V2KEVOfflinePushInfo::V2KEVOfflinePushInfo(const V2KEVOfflinePushInfo& other) = default;
V2KEVOfflinePushInfo& V2KEVOfflinePushInfo::operator=(const V2KEVOfflinePushInfo& other) = default;
V2KEVOfflinePushInfo::~V2KEVOfflinePushInfo() = default;
