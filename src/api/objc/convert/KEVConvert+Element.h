// KEVConvert (Element): the element holders from engine elements and back,
// one pair of class methods per element kind, and the offline-push settings
// of a message. Towards the app an element holder is new, autoreleased and
// not yet in a message (no owner, index 0, a default key); towards the
// engine the result is a new owned element of the kind. A null engine
// element gives nil; a nil holder gives an element with default fields.
//
// Download URLs: the holder keeps the first URL of the engine's list; a
// non-empty holder URL becomes the only entry of the engine's list. Stored
// local paths are re-rooted under the current home folder on their way to
// the app. Stateless; any thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_ELEMENT_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_ELEMENT_H_

#import <Foundation/Foundation.h>

#include <memory>

#include "api/objc/KEVConvert.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/message_base_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "core/model/message_push/message_offline_push_info.h"

@class KEVElem;
@class KEVTextElem;
@class KEVCustomElem;
@class KEVImageElem;
@class KEVSoundElem;
@class KEVVideoElem;
@class KEVFileElem;
@class KEVLocationElem;
@class KEVFaceElem;
@class KEVGroupChangeInfo;
@class KEVGroupTipsElem;
@class KEVMergerElem;
@class KEVOfflinePushInfo;

@interface KEVConvert (Element)

// The holder of |element| by its type (1 to 10); any other type gives a
// plain KEVElem of type 0.
+ (KEVElem*)convertToOCElement:(const im::MessageBaseElement*)element;
// The engine element of |holder| by its nativeElementType; any other type
// gives a bare element of type 0.
+ (std::unique_ptr<im::MessageBaseElement>)convertToNativeElement:(KEVElem*)holder;

+ (KEVElem*)convertToOCBaseElement:(const im::MessageBaseElement*)element;
+ (KEVTextElem*)convertToOCTextElement:(const im::TextElement*)element;
+ (KEVCustomElem*)convertToOCCustomElement:(const im::CustomElement*)element;
+ (KEVImageElem*)convertToOCImageElement:(const im::ImageElement*)element;
+ (KEVSoundElem*)convertToOCSoundElement:(const im::SoundElement*)element;
+ (KEVVideoElem*)convertToOCVideoElement:(const im::VideoElement*)element;
+ (KEVFileElem*)convertToOCFileElement:(const im::FileElement*)element;
+ (KEVLocationElem*)convertToOCLocationElement:(const im::LocationElement*)element;
+ (KEVFaceElem*)convertToOCFaceElement:(const im::FaceElement*)element;
+ (KEVGroupTipsElem*)convertToOCGroupTipsElement:(const im::GroupTipsElement*)element;
+ (KEVMergerElem*)convertToOCRelayElement:(const im::RelayElement*)element;

+ (std::unique_ptr<im::MessageBaseElement>)convertToNativeBaseElement:(KEVElem*)holder;
+ (std::unique_ptr<im::TextElement>)convertToNativeTextElement:(KEVTextElem*)holder;
+ (std::unique_ptr<im::CustomElement>)convertToNativeCustomElement:(KEVCustomElem*)holder;
+ (std::unique_ptr<im::ImageElement>)convertToNativeImageElement:(KEVImageElem*)holder;
+ (std::unique_ptr<im::SoundElement>)convertToNativeSoundElement:(KEVSoundElem*)holder;
+ (std::unique_ptr<im::VideoElement>)convertToNativeVideoElement:(KEVVideoElem*)holder;
+ (std::unique_ptr<im::FileElement>)convertToNativeFileElement:(KEVFileElem*)holder;
+ (std::unique_ptr<im::LocationElement>)convertToNativeLocationElement:(KEVLocationElem*)holder;
+ (std::unique_ptr<im::FaceElement>)convertToNativeFaceElement:(KEVFaceElem*)holder;
+ (std::unique_ptr<im::GroupTipsElement>)convertToNativeGroupTipsElement:(KEVGroupTipsElem*)holder;
+ (std::unique_ptr<im::RelayElement>)convertToNativeRelayElement:(KEVMergerElem*)holder;

// One changed group field of a group tips element, its value by its type.
+ (KEVGroupChangeInfo*)convertToOCGroupChangeInfo:(const im::GroupInfoChangeItem&)item;

+ (KEVOfflinePushInfo*)convertToOCOfflinePushInfo:(const im::MessageOfflinePushInfo*)info;
+ (im::MessageOfflinePushInfo)convertToNativeOfflinePushInfo:(KEVOfflinePushInfo*)holder;

// A stored path under an earlier home folder ("<old home>/Documents/...")
// moved under the current one; other paths unchanged; nil or empty: nil.
+ (NSString*)replaceHomeDirectoryForPath:(id)path;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_ELEMENT_H_
