#include "api/objc/convert/KEVConvert+Element.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "api/objc/KEVClassCache.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVCustomElem.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVFaceElem.h"
#include "api/objc/holder/KEVFileElem.h"
#include "api/objc/holder/KEVGroupChangeInfo.h"
#include "api/objc/holder/KEVGroupMemberChangeInfo.h"
#include "api/objc/holder/KEVGroupMemberFullInfo.h"
#include "api/objc/holder/KEVGroupTipsElem.h"
#include "api/objc/holder/KEVImageElem.h"
#include "api/objc/holder/KEVLocationElem.h"
#include "api/objc/holder/KEVMergerElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"
#include "api/objc/holder/KEVSoundElem.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/holder/KEVVideoElem.h"

namespace {

// The holder's URL from the engine's list: its first entry, or nil.
NSString* FirstURL(const std::vector<std::string>& urls) {
  return urls.empty() ? nil : [KEVConvert convertToOCString:urls.front()];
}

// The engine's list from the holder's URL: it alone, or nothing.
std::vector<std::string> URLList(NSString* url) {
  std::string text = [KEVConvert convertToNativeString:url];
  if (text.empty()) return {};
  return {text};
}

NSString* Rooted(const std::string& path) {
  return [KEVConvert replaceHomeDirectoryForPath:[KEVConvert convertToOCString:path]];
}

NSString* CurrentHome() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return [NSString stringWithUTF8String:home];
  return NSHomeDirectory();
}

}  // namespace

@implementation KEVConvert (Element)

+ (KEVElem*)convertToOCElement:(const im::MessageBaseElement*)element {
  if (element == nullptr) return nil;
  switch (element->element_type) {
    case im::kElementTypeText:
      return [self convertToOCTextElement:static_cast<const im::TextElement*>(element)];
    case im::kElementTypeCustom:
      return [self convertToOCCustomElement:static_cast<const im::CustomElement*>(element)];
    case im::kElementTypeImage:
      return [self convertToOCImageElement:static_cast<const im::ImageElement*>(element)];
    case im::kElementTypeSound:
      return [self convertToOCSoundElement:static_cast<const im::SoundElement*>(element)];
    case im::kElementTypeVideo:
      return [self convertToOCVideoElement:static_cast<const im::VideoElement*>(element)];
    case im::kElementTypeFile:
      return [self convertToOCFileElement:static_cast<const im::FileElement*>(element)];
    case im::kElementTypeLocation:
      return [self convertToOCLocationElement:static_cast<const im::LocationElement*>(element)];
    case im::kElementTypeFace:
      return [self convertToOCFaceElement:static_cast<const im::FaceElement*>(element)];
    case im::kElementTypeGroupTips:
      return [self convertToOCGroupTipsElement:static_cast<const im::GroupTipsElement*>(element)];
    case im::kElementTypeMerger:
      return [self convertToOCRelayElement:static_cast<const im::RelayElement*>(element)];
    default:
      return [self convertToOCBaseElement:element];
  }
}

+ (std::unique_ptr<im::MessageBaseElement>)convertToNativeElement:(KEVElem*)holder {
  // The class is checked as well as the type number, so a holder whose
  // number was forged never reaches the wrong accessor.
  switch ([holder nativeElementType]) {
    case 1:
      if ([holder isKindOfClass:[KEVTextElem class]]) return [self convertToNativeTextElement:(KEVTextElem*)holder];
      break;
    case 2:
      if ([holder isKindOfClass:[KEVCustomElem class]]) return [self convertToNativeCustomElement:(KEVCustomElem*)holder];
      break;
    case 3:
      if ([holder isKindOfClass:[KEVImageElem class]]) return [self convertToNativeImageElement:(KEVImageElem*)holder];
      break;
    case 4:
      if ([holder isKindOfClass:[KEVSoundElem class]]) return [self convertToNativeSoundElement:(KEVSoundElem*)holder];
      break;
    case 5:
      if ([holder isKindOfClass:[KEVVideoElem class]]) return [self convertToNativeVideoElement:(KEVVideoElem*)holder];
      break;
    case 6:
      if ([holder isKindOfClass:[KEVFileElem class]]) return [self convertToNativeFileElement:(KEVFileElem*)holder];
      break;
    case 7:
      if ([holder isKindOfClass:[KEVLocationElem class]]) {
        return [self convertToNativeLocationElement:(KEVLocationElem*)holder];
      }
      break;
    case 8:
      if ([holder isKindOfClass:[KEVFaceElem class]]) return [self convertToNativeFaceElement:(KEVFaceElem*)holder];
      break;
    case 9:
      if ([holder isKindOfClass:[KEVGroupTipsElem class]]) {
        return [self convertToNativeGroupTipsElement:(KEVGroupTipsElem*)holder];
      }
      break;
    case 10:
      if ([holder isKindOfClass:[KEVMergerElem class]]) return [self convertToNativeRelayElement:(KEVMergerElem*)holder];
      break;
    default:
      break;
  }
  return [self convertToNativeBaseElement:holder];
}

+ (KEVElem*)convertToOCBaseElement:(const im::MessageBaseElement*)element {
  return [[[KEVElem alloc] init] autorelease];
}

+ (std::unique_ptr<im::MessageBaseElement>)convertToNativeBaseElement:(KEVElem*)holder {
  return std::make_unique<im::MessageBaseElement>();
}

+ (KEVTextElem*)convertToOCTextElement:(const im::TextElement*)element {
  if (element == nullptr) return nil;
  KEVTextElem* holder = [[[KEV_CLASS(KEVTextElem) alloc] init] autorelease];
  NSString* text = KEVNewOCString(element->content);
  [holder setText:text];
  [text release];
  return holder;
}

+ (std::unique_ptr<im::TextElement>)convertToNativeTextElement:(KEVTextElem*)holder {
  auto element = std::make_unique<im::TextElement>();
  element->content = [self convertToNativeString:[holder text]];
  return element;
}

+ (KEVCustomElem*)convertToOCCustomElement:(const im::CustomElement*)element {
  if (element == nullptr) return nil;
  KEVCustomElem* holder = [[[KEV_CLASS(KEVCustomElem) alloc] init] autorelease];
  [holder setData:KEVOCData(element->data)];
  [holder setDesc:[self convertToOCString:element->description]];
  [holder setExtension:[self convertToOCString:element->extension]];
  return holder;
}

+ (std::unique_ptr<im::CustomElement>)convertToNativeCustomElement:(KEVCustomElem*)holder {
  auto element = std::make_unique<im::CustomElement>();
  element->data = [self convertToNativeData:[holder data]];
  element->description = [self convertToNativeString:[holder desc]];
  element->extension = [self convertToNativeString:[holder extension]];
  return element;
}

+ (KEVImageElem*)convertToOCImageElement:(const im::ImageElement*)element {
  if (element == nullptr) return nil;
  KEVImageElem* holder = [[[KEVImageElem alloc] init] autorelease];
  [holder setOriginImageUuid:[self convertToOCString:element->origin_image_uuid]];
  [holder setOriginImageUrl:[self convertToOCString:element->origin_image_url]];
  [holder setOriginImageFilePath:Rooted(element->origin_image_file_path)];
  [holder setOriginImageFileSize:static_cast<int>(element->origin_image_file_size)];
  [holder setOriginImageWidth:static_cast<int>(element->origin_image_width)];
  [holder setOriginImageHeight:static_cast<int>(element->origin_image_height)];
  [holder setThumbImageUuid:[self convertToOCString:element->thumb_image_uuid]];
  [holder setThumbImageUrl:[self convertToOCString:element->thumb_image_url]];
  [holder setThumbImageFileSize:static_cast<int>(element->thumb_image_file_size)];
  [holder setThumbImageWidth:static_cast<int>(element->thumb_image_width)];
  [holder setThumbImageHeight:static_cast<int>(element->thumb_image_height)];
  [holder setLargeImageUuid:[self convertToOCString:element->large_image_uuid]];
  [holder setLargeImageUrl:[self convertToOCString:element->large_image_url]];
  [holder setLargeImageFileSize:static_cast<int>(element->large_image_file_size)];
  [holder setLargeImageWidth:static_cast<int>(element->large_image_width)];
  [holder setLargeImageHeight:static_cast<int>(element->large_image_height)];
  return holder;
}

+ (std::unique_ptr<im::ImageElement>)convertToNativeImageElement:(KEVImageElem*)holder {
  auto element = std::make_unique<im::ImageElement>();
  element->origin_image_uuid = [self convertToNativeString:[holder originImageUuid]];
  element->origin_image_url = [self convertToNativeString:[holder originImageUrl]];
  element->origin_image_file_path = [self convertToNativeString:[holder originImageFilePath]];
  element->origin_image_file_size = static_cast<uint32_t>([holder originImageFileSize]);
  element->origin_image_width = static_cast<uint32_t>([holder originImageWidth]);
  element->origin_image_height = static_cast<uint32_t>([holder originImageHeight]);
  element->thumb_image_uuid = [self convertToNativeString:[holder thumbImageUuid]];
  element->thumb_image_url = [self convertToNativeString:[holder thumbImageUrl]];
  element->thumb_image_file_size = static_cast<uint32_t>([holder thumbImageFileSize]);
  element->thumb_image_width = static_cast<uint32_t>([holder thumbImageWidth]);
  element->thumb_image_height = static_cast<uint32_t>([holder thumbImageHeight]);
  element->large_image_uuid = [self convertToNativeString:[holder largeImageUuid]];
  element->large_image_url = [self convertToNativeString:[holder largeImageUrl]];
  element->large_image_file_size = static_cast<uint32_t>([holder largeImageFileSize]);
  element->large_image_width = static_cast<uint32_t>([holder largeImageWidth]);
  element->large_image_height = static_cast<uint32_t>([holder largeImageHeight]);
  return element;
}

+ (KEVSoundElem*)convertToOCSoundElement:(const im::SoundElement*)element {
  if (element == nullptr) return nil;
  KEVSoundElem* holder = [[[KEVSoundElem alloc] init] autorelease];
  [holder setPath:Rooted(element->file_path)];
  [holder setUuid:[self convertToOCString:element->uuid]];
  [holder setUrl:FirstURL(element->sound_download_url)];
  [holder setDataSize:static_cast<int>(element->file_size)];
  [holder setDuration:static_cast<int>(element->duration)];
  [holder setBusinessId:static_cast<int>(element->business_id)];
  return holder;
}

+ (std::unique_ptr<im::SoundElement>)convertToNativeSoundElement:(KEVSoundElem*)holder {
  auto element = std::make_unique<im::SoundElement>();
  element->file_path = [self convertToNativeString:[holder path]];
  element->uuid = [self convertToNativeString:[holder uuid]];
  element->sound_download_url = URLList([holder url]);
  element->file_size = static_cast<uint32_t>([holder dataSize]);
  element->duration = static_cast<uint32_t>([holder duration]);
  element->business_id = static_cast<uint32_t>([holder businessId]);
  return element;
}

+ (KEVVideoElem*)convertToOCVideoElement:(const im::VideoElement*)element {
  if (element == nullptr) return nil;
  KEVVideoElem* holder = [[[KEVVideoElem alloc] init] autorelease];
  [holder setVideoPath:Rooted(element->video_file_path)];
  [holder setSnapshotPath:Rooted(element->snapshot_file_path)];
  [holder setVideoUUID:[self convertToOCString:element->video_uuid]];
  [holder setVideoType:[self convertToOCString:element->video_type]];
  [holder setVideoURL:FirstURL(element->video_download_url)];
  [holder setVideoSize:static_cast<int>(element->video_file_size)];
  [holder setDuration:static_cast<int>(element->video_duration)];
  [holder setSnapshotUUID:[self convertToOCString:element->snapshot_uuid]];
  [holder setSnapshotURL:FirstURL(element->snapshot_download_url)];
  [holder setSnapshotSize:static_cast<int>(element->snapshot_file_size)];
  [holder setSnapshotWidth:static_cast<int>(element->snapshot_width)];
  [holder setSnapshotHeight:static_cast<int>(element->snapshot_height)];
  [holder setBusinessId:static_cast<int>(element->business_id)];
  return holder;
}

+ (std::unique_ptr<im::VideoElement>)convertToNativeVideoElement:(KEVVideoElem*)holder {
  auto element = std::make_unique<im::VideoElement>();
  element->video_file_path = [self convertToNativeString:[holder videoPath]];
  element->snapshot_file_path = [self convertToNativeString:[holder snapshotPath]];
  element->video_uuid = [self convertToNativeString:[holder videoUUID]];
  element->video_type = [self convertToNativeString:[holder videoType]];
  element->video_download_url = URLList([holder videoURL]);
  element->video_file_size = static_cast<uint32_t>([holder videoSize]);
  element->video_duration = static_cast<uint32_t>([holder duration]);
  element->snapshot_uuid = [self convertToNativeString:[holder snapshotUUID]];
  element->snapshot_download_url = URLList([holder snapshotURL]);
  element->snapshot_file_size = static_cast<uint32_t>([holder snapshotSize]);
  element->snapshot_width = static_cast<uint32_t>([holder snapshotWidth]);
  element->snapshot_height = static_cast<uint32_t>([holder snapshotHeight]);
  element->business_id = static_cast<uint32_t>([holder businessId]);
  return element;
}

+ (KEVFileElem*)convertToOCFileElement:(const im::FileElement*)element {
  if (element == nullptr) return nil;
  KEVFileElem* holder = [[[KEVFileElem alloc] init] autorelease];
  [holder setPath:Rooted(element->file_path)];
  [holder setUuid:[self convertToOCString:element->file_uuid]];
  [holder setUrl:FirstURL(element->file_download_url)];
  [holder setFilename:[self convertToOCString:element->file_name]];
  [holder setFileSize:static_cast<int>(element->file_size)];
  [holder setBusinessId:static_cast<int>(element->business_id)];
  return holder;
}

+ (std::unique_ptr<im::FileElement>)convertToNativeFileElement:(KEVFileElem*)holder {
  auto element = std::make_unique<im::FileElement>();
  element->file_path = [self convertToNativeString:[holder path]];
  element->file_uuid = [self convertToNativeString:[holder uuid]];
  element->file_download_url = URLList([holder url]);
  element->file_name = [self convertToNativeString:[holder filename]];
  element->file_size = static_cast<uint32_t>([holder fileSize]);
  element->business_id = static_cast<uint32_t>([holder businessId]);
  return element;
}

+ (KEVLocationElem*)convertToOCLocationElement:(const im::LocationElement*)element {
  if (element == nullptr) return nil;
  KEVLocationElem* holder = [[[KEVLocationElem alloc] init] autorelease];
  [holder setDesc:[self convertToOCString:element->description]];
  [holder setLongitude:element->longitude];
  [holder setLatitude:element->latitude];
  return holder;
}

+ (std::unique_ptr<im::LocationElement>)convertToNativeLocationElement:(KEVLocationElem*)holder {
  auto element = std::make_unique<im::LocationElement>();
  element->description = [self convertToNativeString:[holder desc]];
  element->longitude = [holder longitude];
  element->latitude = [holder latitude];
  return element;
}

+ (KEVFaceElem*)convertToOCFaceElement:(const im::FaceElement*)element {
  if (element == nullptr) return nil;
  KEVFaceElem* holder = [[[KEVFaceElem alloc] init] autorelease];
  [holder setIndex:element->index];
  [holder setData:[self convertToOCData:element->data]];
  return holder;
}

+ (std::unique_ptr<im::FaceElement>)convertToNativeFaceElement:(KEVFaceElem*)holder {
  auto element = std::make_unique<im::FaceElement>();
  element->index = [holder index];
  element->data = [self convertToNativeData:[holder data]];
  return element;
}

+ (KEVGroupTipsElem*)convertToOCGroupTipsElement:(const im::GroupTipsElement*)element {
  if (element == nullptr) return nil;
  KEVGroupTipsElem* holder = [[[KEVGroupTipsElem alloc] init] autorelease];
  [holder setGroupID:[self convertToOCString:element->group_id]];
  [holder setGroupType:[self convertToOCString:element->group_type]];
  [holder setNativeType:element->group_tips_type];
  [holder setOpMember:[self convertToOCGroupMemberInfo:element->operator_member_info]];
  NSMutableArray* members = [NSMutableArray arrayWithCapacity:element->target_member_info_list.size()];
  for (const im::GroupMemberInfo& member : element->target_member_info_list) {
    [members addObject:[self convertToOCGroupMemberInfo:member]];
  }
  [holder setMemberList:members];
  NSMutableArray* group_changes = [NSMutableArray arrayWithCapacity:element->group_info_change_list.size()];
  for (const im::GroupInfoChangeItem& item : element->group_info_change_list) {
    [group_changes addObject:[self convertToOCGroupChangeInfo:item]];
  }
  [holder setGroupChangeInfoList:group_changes];
  NSMutableArray* member_changes = [NSMutableArray arrayWithCapacity:element->group_member_info_change_list.size()];
  for (const im::GroupMemberInfoChangeItem& item : element->group_member_info_change_list) {
    KEVGroupMemberChangeInfo* change = [[[KEVGroupMemberChangeInfo alloc] init] autorelease];
    [change setUserID:[self convertToOCString:item.user_id]];
    [change setMuteTime:item.shutup_time];
    [member_changes addObject:change];
  }
  [holder setMemberChangeInfoList:member_changes];
  [holder setMemberCount:element->member_count];
  return holder;
}

+ (std::unique_ptr<im::GroupTipsElement>)convertToNativeGroupTipsElement:(KEVGroupTipsElem*)holder {
  auto element = std::make_unique<im::GroupTipsElement>();
  element->group_id = [self convertToNativeString:[holder groupID]];
  element->group_type = [self convertToNativeString:[holder groupType]];
  element->group_tips_type = [holder nativeType];
  if ([holder opMember] != nil) element->operator_member_info = [self convertToNativeGroupMemberInfo:[holder opMember]];
  for (id member in [holder memberList]) {
    if ([member isKindOfClass:[KEVGroupMemberFullInfo class]]) {
      element->target_member_info_list.push_back([self convertToNativeGroupMemberInfo:member]);
    }
  }
  for (id change in [holder groupChangeInfoList]) {
    if (![change isKindOfClass:[KEVGroupChangeInfo class]]) continue;
    im::GroupInfoChangeItem item;
    item.change_type = [(KEVGroupChangeInfo*)change nativeType];
    item.value = [self convertToNativeString:[(KEVGroupChangeInfo*)change value]];
    item.key = [self convertToNativeString:[(KEVGroupChangeInfo*)change key]];
    element->group_info_change_list.push_back(std::move(item));
  }
  for (id change in [holder memberChangeInfoList]) {
    if (![change isKindOfClass:[KEVGroupMemberChangeInfo class]]) continue;
    im::GroupMemberInfoChangeItem item;
    item.user_id = [self convertToNativeString:[(KEVGroupMemberChangeInfo*)change userID]];
    item.shutup_time = [(KEVGroupMemberChangeInfo*)change muteTime];
    element->group_member_info_change_list.push_back(std::move(item));
  }
  element->member_count = [holder memberCount];
  return element;
}

+ (KEVGroupChangeInfo*)convertToOCGroupChangeInfo:(const im::GroupInfoChangeItem&)item {
  KEVGroupChangeInfo* change = [[[KEVGroupChangeInfo alloc] init] autorelease];
  [change setNativeType:item.change_type];
  [change setKey:[self convertToOCString:item.key]];
  switch (item.change_type) {
    case 5:  // owner
      [change setValue:[self convertToOCString:item.owner_user_id.empty() ? item.value : item.owner_user_id]];
      break;
    case 8:  // shut up all
      [change setBoolValue:item.int_value == 1 ? YES : NO];
      break;
    case 10:  // message receive option, raw
      [change setIntValue:item.int_value];
      break;
    case 11:
    case 12:  // approve options: 1 forbid -> 0, 2 authentication -> 1, others allow -> 2
      [change setIntValue:item.int_value == 1 ? 0 : item.int_value == 2 ? 1 : 2];
      break;
    default:
      [change setValue:[self convertToOCString:item.value]];
      break;
  }
  return change;
}

+ (KEVMergerElem*)convertToOCRelayElement:(const im::RelayElement*)element {
  if (element == nullptr) return nil;
  KEVMergerElem* holder = [[[KEVMergerElem alloc] init] autorelease];
  [holder setTitle:[self convertToOCString:element->title]];
  [holder setCompatibleText:[self convertToOCString:element->compatible_text]];
  NSMutableArray* abstracts = [NSMutableArray arrayWithCapacity:element->abstract_list.size()];
  for (const std::string& abstract : element->abstract_list) {
    NSString* text = [self convertToOCString:abstract];
    if (text != nil) [abstracts addObject:text];
  }
  [holder setAbstractList:abstracts];
  [holder setRelayPbKey:[self convertToOCString:element->relay_pb_key]];
  [holder setRelayJsonKey:[self convertToOCString:element->relay_json_key]];
  if (!element->relay_buffer.empty()) [holder setRelayBuffer:[self convertToOCData:element->relay_buffer]];
  [holder setMessageNumber:element->message_number];
  [holder setLayerOverLimit:element->layer_over_limit ? YES : NO];
  // The relayed messages stay with the engine: the app downloads them on
  // demand, so the holder's list is left empty here.
  return holder;
}

+ (std::unique_ptr<im::RelayElement>)convertToNativeRelayElement:(KEVMergerElem*)holder {
  auto element = std::make_unique<im::RelayElement>();
  element->title = [self convertToNativeString:[holder title]];
  element->compatible_text = [self convertToNativeString:[holder compatibleText]];
  for (id abstract in [holder abstractList]) {
    element->abstract_list.push_back([self convertToNativeString:abstract]);
  }
  element->relay_pb_key = [self convertToNativeString:[holder relayPbKey]];
  element->relay_json_key = [self convertToNativeString:[holder relayJsonKey]];
  if ([[holder relayBuffer] length] != 0) element->relay_buffer = [self convertToNativeData:[holder relayBuffer]];
  for (id message in [holder messageList]) {
    if (![message isKindOfClass:[KEVMessage class]]) continue;
    std::unique_ptr<im::Message> native = [self convertToNativeMessage:message];
    if (native) element->message_list.push_back(std::move(native));
  }
  element->message_number = static_cast<uint32_t>(element->message_list.size());
  element->layer_over_limit = [holder layerOverLimit];
  return element;
}

+ (KEVOfflinePushInfo*)convertToOCOfflinePushInfo:(const im::MessageOfflinePushInfo*)info {
  if (info == nullptr) return nil;
  KEVOfflinePushInfo* holder = [[[KEVOfflinePushInfo alloc] init] autorelease];
  [holder setTitle:[self convertToOCString:info->title]];
  [holder setDesc:[self convertToOCString:info->description]];
  [holder setExt:[self convertToOCString:info->extension]];
  [holder setDisablePush:info->push_flag == 1 ? YES : NO];
  [holder setIOSPushType:info->apns_config.push_type];
  [holder setIOSSound:[self convertToOCString:info->apns_config.sound_file_path]];
  [holder setIgnoreIOSBadge:info->apns_config.badge_mode == 1 ? YES : NO];
  [holder setAndroidOPPOChannelID:[self convertToOCString:info->android_config.oppo_channel_id]];
  [holder setAndroidFCMChannelID:[self convertToOCString:info->android_config.fcm_channel_id]];
  [holder setAndroidXiaoMiChannelID:[self convertToOCString:info->android_config.xiaomi_channel_id]];
  [holder setAndroidVIVOClassification:info->android_config.vivo_classification];
  [holder setAndroidVIVOCategory:[self convertToOCString:info->android_config.vivo_category]];
  [holder setAndroidSound:[self convertToOCString:info->android_config.sound_file_path]];
  [holder setAndroidHuaWeiCategory:[self convertToOCString:info->android_config.huawei_category]];
  return holder;
}

+ (im::MessageOfflinePushInfo)convertToNativeOfflinePushInfo:(KEVOfflinePushInfo*)holder {
  im::MessageOfflinePushInfo info;
  if (holder == nil) return info;
  info.title = [self convertToNativeString:[holder title]];
  info.description = [self convertToNativeString:[holder desc]];
  info.extension = [self convertToNativeString:[holder ext]];
  info.push_flag = [holder disablePush] ? 1 : 0;
  info.apns_config.push_type = [holder iOSPushType];
  info.apns_config.sound_file_path = [self convertToNativeString:[holder iOSSound]];
  info.apns_config.badge_mode = [holder ignoreIOSBadge] ? 1 : 0;
  info.android_config.oppo_channel_id = [self convertToNativeString:[holder AndroidOPPOChannelID]];
  info.android_config.fcm_channel_id = [self convertToNativeString:[holder AndroidFCMChannelID]];
  info.android_config.xiaomi_channel_id = [self convertToNativeString:[holder AndroidXiaoMiChannelID]];
  info.android_config.vivo_classification = static_cast<uint32_t>([holder AndroidVIVOClassification]);
  info.android_config.vivo_category = [self convertToNativeString:[holder AndroidVIVOCategory]];
  info.android_config.sound_file_path = [self convertToNativeString:[holder AndroidSound]];
  info.android_config.huawei_category = [self convertToNativeString:[holder AndroidHuaWeiCategory]];
  return info;
}

+ (NSString*)replaceHomeDirectoryForPath:(id)path {
  if (path == nil || ![path isKindOfClass:[NSString class]] || [(NSString*)path length] == 0) return nil;
  NSString* text = (NSString*)path;
  NSRange documents = [text rangeOfString:@"/Documents/"];
  if (documents.location == NSNotFound) return text;
  NSString* root = [text substringToIndex:documents.location];
  NSString* home = CurrentHome();
  if ([root isEqualToString:home]) return text;
  return [home stringByAppendingString:[text substringFromIndex:documents.location]];
}

@end
