#include "api/objc/operation/KEVGroupResults.h"

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/value/V2KEVGroupInfo.h"
#include "api/objc/value/V2KEVGroupMemberFullInfo.h"
#include "api/objc/value/V2KEVGroupMemberOperationResult.h"

KEVIDListCheck KEVCollectIDs(id list, bool skip_empty, std::vector<std::string>* ids) {
  if (!KEVIsArray(list)) return KEVIDListCheck::kNil;
  // Every element is looked at before anything is sent: an ID of another
  // class would otherwise become an empty ID silently, or raise.
  for (id element in (NSArray*)list) {
    if (!KEVIsString(element)) return KEVIDListCheck::kInvalid;
  }
  for (NSString* element in (NSArray*)list) {
    if (skip_empty && [element length] == 0) continue;
    ids->push_back([KEVConvert convertToNativeString:element]);
  }
  return ids->empty() ? KEVIDListCheck::kEmpty : KEVIDListCheck::kOk;
}

NSMutableArray* KEVGroupInfoViews(const std::vector<im::GroupInfo>& infos) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:infos.size()];
  for (const im::GroupInfo& info : infos) {
    [views addObject:[[[V2KEVGroupInfo alloc] initWithGroupInfo:[KEVConvert convertToOCGroupInfo:info]] autorelease]];
  }
  return views;
}

NSMutableArray* KEVGroupMemberViews(const std::vector<im::GroupMemberInfo>& members) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:members.size()];
  for (const im::GroupMemberInfo& member : members) {
    [views addObject:[[[V2KEVGroupMemberFullInfo alloc]
                         initWithGroupMemberInfo:[KEVConvert convertToOCGroupMemberInfo:member]] autorelease]];
  }
  return views;
}

NSMutableArray* KEVGroupMemberResultViews(const std::vector<im::GroupMemberOperationResult>& results) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
  for (const im::GroupMemberOperationResult& result : results) {
    V2KEVGroupMemberOperationResult* view = [[[V2KEVGroupMemberOperationResult alloc] init] autorelease];
    [view setUserID:KEVNonNilString(result.user_id)];
    [view setResult:[KEVConvert convertToOCGroupMemberResult:result.result]];
    [views addObject:view];
  }
  return views;
}

NSString* KEVNonNilString(const std::string& text) {
  NSString* string = [KEVConvert convertToOCString:text];
  return string != nil ? string : @"";
}
