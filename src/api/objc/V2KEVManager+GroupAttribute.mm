#include "api/objc/V2KEVManager+GroupAttribute.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "core/engine/im_engine.h"

namespace {

using Counters = std::map<std::string, int64_t>;

bool IsDictionary(id object) { return KEVIsKind(object, [NSDictionary class]); }

// The attribute map of |attributes|: string keys, values as text (a value
// that is not a string gives the empty text).
std::map<std::string, std::string> AttributeMap(NSDictionary* attributes) {
  std::map<std::string, std::string> map;
  for (id key in [attributes allKeys]) {
    if (!KEVIsString(key)) continue;
    id value = [attributes objectForKey:key];
    map[KEVNativeText(key)] = KEVIsString(value) ? KEVNativeText(value) : std::string();
  }
  return map;
}

// nil gives an empty list (every key); elements that are not strings are
// refused by the caller before this runs.
std::vector<std::string> KeyList(NSArray* keys) {
  std::vector<std::string> list;
  for (NSString* key in keys) list.push_back(KEVNativeText(key));
  return list;
}

// |keys| nil or an array of strings.
bool IsKeyList(id keys) { return keys == nil || KEVIsArrayOf(keys, [NSString class]); }

im::IMResultCallback<const Counters&> CounterResult(V2KEVGroupCounterResultSucc succ, V2KEVFail fail) {
  KEVBlock<V2KEVGroupCounterResultSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, const Counters& counters) {
    KEVScopedPool pool;
    if (code != 0) return KEVPostFailure(on_fail, code, desc);
    NSMutableDictionary* values = [NSMutableDictionary dictionaryWithCapacity:counters.size()];
    for (const auto& [key, value] : counters) {
      NSString* name = [KEVConvert convertToOCString:key];
      if (name != nil) [values setObject:[NSNumber numberWithLongLong:value] forKey:name];
    }
    KEVPostObject(on_succ, values);
  };
}

}  // namespace

@implementation V2KEVManager (GroupAttribute)

- (void)initGroupAttributes:(NSString*)groupID
                 attributes:(NSDictionary*)attributes
                       succ:(V2KEVSucc)succ
                       fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!IsDictionary(attributes) || [attributes count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid attributes");
  }
  im::IMEngine::GetInstance()->InitGroupAttributes(KEVNativeText(groupID), AttributeMap(attributes),
                                                   KEVResultCallback(succ, fail));
}

- (void)setGroupAttributes:(NSString*)groupID
                attributes:(NSDictionary*)attributes
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!IsDictionary(attributes) || [attributes count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid attributes");
  }
  im::IMEngine::GetInstance()->UpdateGroupAttributes(KEVNativeText(groupID), AttributeMap(attributes),
                                                     KEVResultCallback(succ, fail));
}

- (void)deleteGroupAttributes:(NSString*)groupID keys:(NSArray*)keys succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!IsKeyList(keys)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid keys");
  im::IMEngine::GetInstance()->DeleteGroupAttributes(KEVNativeText(groupID), KeyList(keys), KEVResultCallback(succ, fail));
}

- (void)getGroupAttributes:(NSString*)groupID
                      keys:(NSArray*)keys
                      succ:(V2KEVGroupAttributeListSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!IsKeyList(keys)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid keys");
  KEVBlock<V2KEVGroupAttributeListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupAttributes(
      KEVNativeText(groupID), KeyList(keys),
      [on_succ, on_fail](int32_t code, const std::string& desc, const std::map<std::string, std::string>& map) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableDictionary* attributes = [NSMutableDictionary dictionaryWithCapacity:map.size()];
        for (const auto& [key, value] : map) {
          NSString* name = [KEVConvert convertToOCString:key];
          NSString* text = [KEVConvert convertToOCString:value];
          if (name != nil && text != nil) [attributes setObject:text forKey:name];
        }
        KEVPostObject(on_succ, attributes);
      });
}

- (void)setGroupCounters:(NSString*)groupID
                counters:(NSDictionary*)counters
                    succ:(V2KEVGroupCounterResultSucc)succ
                    fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!IsDictionary(counters) || [counters count] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"invalid counters");
  Counters map;
  for (id key in counters) {
    id value = [counters objectForKey:key];
    if (!KEVIsString(key) || !KEVIsKind(value, [NSNumber class])) {
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid counters");
    }
    map[KEVNativeText(key)] = [(NSNumber*)value longLongValue];
  }
  im::IMEngine::GetInstance()->SetGroupCounters(KEVNativeText(groupID), map, CounterResult(succ, fail));
}

- (void)getGroupCounters:(NSString*)groupID
                    keys:(NSArray*)keys
                    succ:(V2KEVGroupCounterResultSucc)succ
                    fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!IsKeyList(keys)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid keys");
  std::set<std::string> key_set;
  for (NSString* key in keys) key_set.insert(KEVNativeText(key));
  im::IMEngine::GetInstance()->GetGroupCounters(KEVNativeText(groupID), key_set, CounterResult(succ, fail));
}

- (void)increaseGroupCounter:(NSString*)groupID
                         key:(NSString*)key
                       value:(NSInteger)value
                        succ:(V2KEVGroupCounterResultSucc)succ
                        fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsNonEmptyString(key)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid key");
  im::IMEngine::GetInstance()->IncreaseGroupCounters(KEVNativeText(groupID), {{KEVNativeText(key), static_cast<int64_t>(value)}},
                                                     CounterResult(succ, fail));
}

- (void)decreaseGroupCounter:(NSString*)groupID
                         key:(NSString*)key
                       value:(NSInteger)value
                        succ:(V2KEVGroupCounterResultSucc)succ
                        fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsNonEmptyString(key)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid key");
  im::IMEngine::GetInstance()->DecreaseGroupCounters(KEVNativeText(groupID), {{KEVNativeText(key), static_cast<int64_t>(value)}},
                                                     CounterResult(succ, fail));
}

- (void)getGroupOnlineMemberCount:(NSString*)groupID
                             succ:(V2KEVGroupOnlineMemberCountSucc)succ
                             fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  KEVBlock<V2KEVGroupOnlineMemberCountSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupOnlineMemberCount(
      KEVNativeText(groupID), [on_succ, on_fail](int32_t code, const std::string& desc, uint32_t count) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        KEVBlock<V2KEVGroupOnlineMemberCountSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(static_cast<NSInteger>(count));
        });
      });
}

@end
