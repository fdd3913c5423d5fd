#import "api/objc/V2KEVManager+DoruUsage.h"

#include "api/objc/V2KEVManager+Internal.h"

#include <map>
#include <mutex>

#include "core/engine/im_engine.h"
#include "core/model/enums/doru_types.h"

namespace {

// The class names that mark an environment or a UI-kit component as present
// (a list counts as present when any one of its names resolves).
NSString* const kDoruCoreClasses[] = {@"DoruCoreService", @"DoruCoreConfig", @"DoruCoreDataProvider"};
NSString* const kDoruKitClasses[] = {@"DoruKit", @"DoruKitConfig"};
NSString* const kCrossPlatformPluginClass = @"DoruCrossPlatformPlugin";
NSString* const kUnityPluginUtilityClass = @"DoruUnityPluginUtility";

NSString* const kChatMinimalistClasses[] = {@"DoruChatController_Minimalist", @"DoruMessageCell_Minimalist",
                                            @"DoruChatDataProvider_Minimalist"};
NSString* const kChatClassicClasses[] = {@"DoruChatController", @"DoruMessageCell", @"DoruChatDataProvider"};
NSString* const kContactsMinimalistClasses[] = {@"DoruContactController_Minimalist",
                                                @"DoruFriendProfileController_Minimalist"};
NSString* const kContactsClassicClasses[] = {@"DoruContactController", @"DoruFriendProfileController"};
NSString* const kConversationMinimalistClasses[] = {@"DoruConversationListController_Minimalist",
                                                    @"DoruConversationCell_Minimalist",
                                                    @"DoruConversationListDataProvider_Minimalist"};
NSString* const kConversationClassicClasses[] = {@"DoruConversationListController", @"DoruConversationCell",
                                                 @"DoruConversationListDataProvider"};
NSString* const kGroupsMinimalistClasses[] = {@"DoruGroupInfoController_Minimalist",
                                              @"DoruGroupMemberController_Minimalist"};
NSString* const kGroupsClassicClasses[] = {@"DoruGroupInfoController", @"DoruGroupMemberController"};
NSString* const kSearchMinimalistClasses[] = {@"DoruSearchController_Minimalist",
                                              @"DoruSearchResultController_Minimalist"};
NSString* const kSearchClassicClasses[] = {@"DoruSearchController", @"DoruSearchResultController"};
NSString* const kOfflinePushClasses[] = {@"DoruOfflinePushManager"};
NSString* const kGroupNotesClasses[] = {@"DoruGroupNoteController", @"DoruGroupNoteDataProvider"};
NSString* const kPollsClasses[] = {@"DoruPollController", @"DoruPollDataProvider"};
NSString* const kConversationGroupsClasses[] = {@"DoruConversationGroupController",
                                                @"DoruConversationGroupDataProvider"};
NSString* const kConversationMarksClasses[] = {@"DoruConversationMarkController",
                                               @"DoruConversationMarkDataProvider"};

struct ClassList {
  NSString* const* names;
  size_t count;
};

template <size_t N>
constexpr ClassList List(NSString* const (&names)[N]) {
  return ClassList{names, N};
}

struct StartUpProbe {
  im::DoruComponentType kind;
  im::DoruStyleType style;
  ClassList classes;
};

// In the order the start-up report probes them; the minimalist style of a
// component comes first, so it stays when both styles are present.
const StartUpProbe kStartUpProbes[] = {
    {im::kDoruComponentChat, im::kDoruStyleMinimalist, List(kChatMinimalistClasses)},
    {im::kDoruComponentChat, im::kDoruStyleClassic, List(kChatClassicClasses)},
    {im::kDoruComponentContacts, im::kDoruStyleMinimalist, List(kContactsMinimalistClasses)},
    {im::kDoruComponentContacts, im::kDoruStyleClassic, List(kContactsClassicClasses)},
    {im::kDoruComponentConversationList, im::kDoruStyleMinimalist, List(kConversationMinimalistClasses)},
    {im::kDoruComponentConversationList, im::kDoruStyleClassic, List(kConversationClassicClasses)},
    {im::kDoruComponentGroups, im::kDoruStyleMinimalist, List(kGroupsMinimalistClasses)},
    {im::kDoruComponentGroups, im::kDoruStyleClassic, List(kGroupsClassicClasses)},
    {im::kDoruComponentSearch, im::kDoruStyleMinimalist, List(kSearchMinimalistClasses)},
    {im::kDoruComponentSearch, im::kDoruStyleClassic, List(kSearchClassicClasses)},
    {im::kDoruComponentOfflinePush, im::kDoruStyleClassic, List(kOfflinePushClasses)},
    {im::kDoruComponentGroupNotes, im::kDoruStyleClassic, List(kGroupNotesClasses)},
    {im::kDoruComponentPolls, im::kDoruStyleClassic, List(kPollsClasses)},
    {im::kDoruComponentConversationGroups, im::kDoruStyleClassic, List(kConversationGroupsClasses)},
    {im::kDoruComponentConversationMarks, im::kDoruStyleClassic, List(kConversationMarksClasses)},
};

// The two texts that mark a component in a stack frame: a class and a method
// of that component. Conversation marks and conversation groups need both in
// one frame (their names are common words); the others need either.
struct StackMarkers {
  int kind;
  const char* first;
  const char* second;
  bool both;
};

const StackMarkers kStackMarkers[] = {
    {im::kDoruComponentConversationList, "DoruConversationListDataProvider", "loadDoruConversations", false},
    {im::kDoruComponentChat, "DoruChatDataProvider", "sendDoruMessage", false},
    {im::kDoruComponentContacts, "DoruContactDataProvider", "loadDoruFriendList", false},
    {im::kDoruComponentGroups, "DoruGroupDataProvider", "loadDoruJoinedGroups", false},
    {im::kDoruComponentSearch, "DoruSearchDataProvider", "searchDoruMessages", false},
    {im::kDoruComponentOfflinePush, "DoruOfflinePushManager", "registerDoruPushToken", false},
    {im::kDoruComponentGroupNotes, "DoruGroupNoteDataProvider", "saveDoruGroupNote", false},
    {im::kDoruComponentPolls, "DoruPollDataProvider", "saveDoruPoll", false},
    {im::kDoruComponentConversationMarks, "DoruConversationMarkDataProvider", "markDoruConversation", true},
    {im::kDoruComponentConversationGroups, "DoruConversationGroupDataProvider", "createDoruConversationGroup", true},
};

constexpr NSUInteger kFramesLooked = 15;
constexpr int kMaxReportPasses = 5;

// Guards the two usage dictionaries: operations report from any thread.
std::mutex& UsageMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

NSNumber* Num(int value) { return [NSNumber numberWithInt:value]; }

BOOL AnyClassPresent(const ClassList& list) {
  for (size_t i = 0; i < list.count; ++i) {
    if (NSClassFromString(list.names[i]) != nil) return YES;
  }
  return NO;
}

const StackMarkers* MarkersOf(int kind) {
  for (const StackMarkers& markers : kStackMarkers) {
    if (markers.kind == kind) return &markers;
  }
  return nullptr;
}

bool FrameMatches(NSString* frame, const StackMarkers& markers) {
  if (![frame isKindOfClass:[NSString class]]) return false;
  bool first = [frame rangeOfString:[NSString stringWithUTF8String:markers.first]].location != NSNotFound;
  bool second = [frame rangeOfString:[NSString stringWithUTF8String:markers.second]].location != NSNotFound;
  return markers.both ? (first && second) : (first || second);
}

}  // namespace

@implementation V2KEVManager (DoruUsage)

- (BOOL)hasDoruCore {
  return AnyClassPresent(List(kDoruCoreClasses));
}

- (BOOL)hasDoruKit {
  return AnyClassPresent(List(kDoruKitClasses)) || [self hasDoruCore];
}

- (BOOL)hasDoruKit_Minimalist {
  for (const StartUpProbe& probe : kStartUpProbes) {
    if (probe.style == im::kDoruStyleMinimalist && AnyClassPresent(probe.classes)) return YES;
  }
  return NO;
}

- (NSInteger)getUIPlatform {
  if ([self numberUIPlatform] != 0) return [self numberUIPlatform];
  NSInteger kit = [self hasDoruKit] ? 1 : 0;
  if (NSClassFromString(kCrossPlatformPluginClass) != nil) return kit + 1;
  if (NSClassFromString(kUnityPluginUtilityClass) != nil) return kit + 5;
  if (kit == 0) return 0;
  return [self hasDoruKit_Minimalist] ? 26 : 15;
}

- (void)reportDoruComponentUsage {
  if (![self hasDoruKit]) return;
  std::map<im::DoruComponentType, im::DoruStyleType> usage;
  if (![self hasDoruCore]) {
    usage.emplace(im::kDoruComponentKitWithoutCore, im::kDoruStyleClassic);
  } else {
    std::lock_guard<std::mutex> lock(UsageMutex());
    usage.emplace(im::kDoruComponentCore, im::kDoruStyleClassic);
    [_doruComponentsHasReportedMap setObject:Num(im::kDoruStyleClassic) forKey:Num(im::kDoruComponentCore)];
    for (const StartUpProbe& probe : kStartUpProbes) {
      if (!AnyClassPresent(probe.classes)) continue;
      // A kind already in the map keeps its first style.
      if (!usage.emplace(probe.kind, probe.style).second) continue;
      [_doruComponentsHasReportedMap setObject:Num(probe.style) forKey:Num(probe.kind)];
    }
  }
  im::IMEngine::GetInstance()->ReportDoruComponentUsage(usage);
}

- (void)reportDoruComponentUsage:(int)componentType {
  NSArray* frames = [NSThread callStackSymbols];
  const StackMarkers* markers = MarkersOf(componentType);
  {
    std::lock_guard<std::mutex> lock(UsageMutex());
    if ([_doruComponentsHasReportedMap objectForKey:Num(im::kDoruComponentCore)] == nil) return;
    if ([_doruComponentsHasReportedMap objectForKey:Num(componentType)] != nil) return;
  }
  if ([self exceedReportCountLimit:componentType]) return;
  if (markers == nullptr) return;
  NSUInteger looked = MIN([frames count], kFramesLooked);
  for (NSUInteger i = 0; i < looked; ++i) {
    if (!FrameMatches([frames objectAtIndex:i], *markers)) continue;
    {
      std::lock_guard<std::mutex> lock(UsageMutex());
      // Another thread may have filed the kind while the stack was read.
      if ([_doruComponentsHasReportedMap objectForKey:Num(componentType)] != nil) return;
      [_doruComponentsHasReportedMap setObject:Num(im::kDoruStyleClassic) forKey:Num(componentType)];
    }
    std::map<im::DoruComponentType, im::DoruStyleType> usage;
    usage.emplace(static_cast<im::DoruComponentType>(componentType), im::kDoruStyleClassic);
    im::IMEngine::GetInstance()->ReportDoruComponentUsage(usage);
    return;
  }
}

- (BOOL)exceedReportCountLimit:(int)componentType {
  std::lock_guard<std::mutex> lock(UsageMutex());
  NSNumber* count = [_doruComponentsReportCount objectForKey:Num(componentType)];
  if (count == nil) {
    [_doruComponentsReportCount setObject:Num(1) forKey:Num(componentType)];
    return NO;
  }
  if ([count intValue] >= kMaxReportPasses) return YES;
  [_doruComponentsReportCount setObject:Num([count intValue] + 1) forKey:Num(componentType)];
  return NO;
}

- (NSDictionary*)doruComponentsHasReportedMap {
  std::lock_guard<std::mutex> lock(UsageMutex());
  return [[_doruComponentsHasReportedMap copy] autorelease];
}

- (NSDictionary*)doruComponentsReportCount {
  std::lock_guard<std::mutex> lock(UsageMutex());
  return [[_doruComponentsReportCount copy] autorelease];
}

@end

@implementation V2KEVManager (DoruUsageInternal)

- (void)resetDoruComponentUsage {
  std::lock_guard<std::mutex> lock(UsageMutex());
  [_doruComponentsHasReportedMap removeAllObjects];
  [_doruComponentsReportCount removeAllObjects];
}

@end
