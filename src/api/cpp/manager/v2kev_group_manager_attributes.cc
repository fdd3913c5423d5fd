// V2KEVGroupManagerImpl: group attributes, counters and the online count.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/v2kev_group_manager_impl.h"
#include "core/engine/im_engine.h"

namespace {

using CounterMap = const std::map<std::string, int64_t>&;

// Copies an interface map by listing its keys and looking each one up again. Should two keys
// convert to the same std::string, the assignment through operator[] lets the later one win.
std::map<std::string, std::string> ConvertToStdStringMap(const NQV2KEVStringToV2KEVStringMap& map) {
  std::map<std::string, std::string> out;
  // The key list is fetched once and kept, so the index refers to the same sequence for the length
  // of the loop.
  const NQV2KEVStringVector keys = map.AllKeys();
  for (size_t i = 0; i < keys.Size(); ++i) out[ConvertToStdString(keys[i])] = ConvertToStdString(map.Get(keys[i]));
  return out;
}

// The way back for attributes, used as the converter in GetGroupAttributes. An empty engine map
// gives an empty interface map, not an error.
NQV2KEVStringToV2KEVStringMap ConvertToNQV2KEVStringMap(const std::map<std::string, std::string>& map) {
  NQV2KEVStringToV2KEVStringMap out;
  for (const auto& [key, value] : map) out.Insert(ConvertToV2KEVString(key), ConvertToV2KEVString(value));
  return out;
}

// Converts the keys only; the 64-bit counter values pass through unchanged. CounterAnswer applies
// it to every counter answer.
NQV2KEVStringToint64_tMap ConvertToNQV2KEVCounterMap(const std::map<std::string, int64_t>& map) {
  NQV2KEVStringToint64_tMap out;
  for (const auto& [key, value] : map) out.Insert(ConvertToV2KEVString(key), value);
  return out;
}

// Counterpart of ConvertToNQV2KEVCounterMap for the values an app passes to SetGroupCounters,
// built the same way as ConvertToStdStringMap.
std::map<std::string, int64_t> ConvertToStdCounterMap(const NQV2KEVStringToint64_tMap& map) {
  std::map<std::string, int64_t> out;
  const NQV2KEVStringVector keys = map.AllKeys();
  for (size_t i = 0; i < keys.Size(); ++i) out[ConvertToStdString(keys[i])] = map.Get(keys[i]);
  return out;
}

// Makes the answer for all four counter operations, so setting, reading, increasing and decreasing
// each hand the app a map of counters. The class name is spelled out because this is a free
// function borrowing the manager's public static helper.
im::IMResultCallback<CounterMap> CounterAnswer(V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) {
  return V2KEVGroupManagerImpl::ValueAnswer<NQV2KEVStringToint64_tMap, CounterMap>(callback,
                                                                                    ConvertToNQV2KEVCounterMap);
}

}  // namespace

// Checks the group before the attributes, then forwards both. It differs from SetGroupAttributes
// only in the engine operation it calls.
void V2KEVGroupManagerImpl::InitGroupAttributes(const V2KEVString& groupID,
                                                const NQV2KEVStringToV2KEVStringMap& attributes,
                                                V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("InitGroupAttributes", __LINE__, callback, "groupID is empty");
  // An empty map is refused, so this method cannot be used to ask for a group without attributes.
  if (attributes.Size() == 0) return Reject("InitGroupAttributes", __LINE__, callback, "attributes is empty");
  im::IMEngine::GetInstance()->InitGroupAttributes(ConvertToStdString(groupID), ConvertToStdStringMap(attributes),
                                                   v2kev::PlainAnswer(kFile, callback));
}

// Reaches the engine as UpdateGroupAttributes, not under its own name; keep it apart from
// InitGroupAttributes, which has the same arguments and checks.
void V2KEVGroupManagerImpl::SetGroupAttributes(const V2KEVString& groupID,
                                               const NQV2KEVStringToV2KEVStringMap& attributes,
                                               V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("SetGroupAttributes", __LINE__, callback, "groupID is empty");
  if (attributes.Size() == 0) return Reject("SetGroupAttributes", __LINE__, callback, "attributes is empty");
  im::IMEngine::GetInstance()->UpdateGroupAttributes(ConvertToStdString(groupID), ConvertToStdStringMap(attributes),
                                                     v2kev::PlainAnswer(kFile, callback));
}

// Only the group is checked. An empty key list is passed on, and what it means is left to the
// engine.
void V2KEVGroupManagerImpl::DeleteGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                                                  V2KEVCallback* callback) {
  if (groupID.Empty()) return Reject("DeleteGroupAttributes", __LINE__, callback, "groupID is empty");
  im::IMEngine::GetInstance()->DeleteGroupAttributes(ConvertToStdString(groupID), ConvertToStdStringVector(keys),
                                                     v2kev::PlainAnswer(kFile, callback));
}

// As in DeleteGroupAttributes, an empty key list is accepted and forwarded unchanged.
void V2KEVGroupManagerImpl::GetGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                                               V2KEVValueCallback<NQV2KEVStringToV2KEVStringMap>* callback) {
  if (groupID.Empty()) return Reject("GetGroupAttributes", __LINE__, callback, "groupID is empty");
  im::IMEngine::GetInstance()->GetGroupAttributes(
      ConvertToStdString(groupID), ConvertToStdStringVector(keys),
      ValueAnswer<NQV2KEVStringToV2KEVStringMap, const std::map<std::string, std::string>&>(
          callback, ConvertToNQV2KEVStringMap));
}

void V2KEVGroupManagerImpl::GetGroupOnlineMemberCount(const V2KEVString& groupID,
                                                      V2KEVValueCallback<uint32_t>* callback) {
  if (groupID.Empty()) return Reject("GetGroupOnlineMemberCount", __LINE__, callback, "groupID is empty");
  // ValueAnswer needs a converter even where the types already agree, so the lambda returns the
  // count as it came.
  im::IMEngine::GetInstance()->GetGroupOnlineMemberCount(
      ConvertToStdString(groupID), ValueAnswer<uint32_t, uint32_t>(callback, [](uint32_t count) { return count; }));
}

// The answer carries the counters the engine returns, not an echo of the map passed in.
void V2KEVGroupManagerImpl::SetGroupCounters(const V2KEVString& groupID, const NQV2KEVStringToint64_tMap& counters,
                                             V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) {
  if (groupID.Empty()) return Reject("SetGroupCounters", __LINE__, callback, "groupID is empty");
  if (counters.Size() == 0) return Reject("SetGroupCounters", __LINE__, callback, "counters is empty");
  im::IMEngine::GetInstance()->SetGroupCounters(ConvertToStdString(groupID), ConvertToStdCounterMap(counters),
                                                CounterAnswer(callback));
}

// The engine takes the keys as a set, so repeated keys collapse and their order is lost: "b", "a",
// "b" is asked for as "a", "b". An empty list becomes an empty set and is not rejected.
void V2KEVGroupManagerImpl::GetGroupCounters(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                                             V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) {
  if (groupID.Empty()) return Reject("GetGroupCounters", __LINE__, callback, "groupID is empty");
  // The list needs a name because the set is built from its begin and end. Converting twice inside
  // the call would pair iterators of two different vectors.
  const std::vector<std::string> list = ConvertToStdStringVector(keys);
  im::IMEngine::GetInstance()->GetGroupCounters(ConvertToStdString(groupID),
                                                std::set<std::string>(list.begin(), list.end()),
                                                CounterAnswer(callback));
}

// Wraps the single key and value in a one-entry map, as the engine operation takes several
// counters: "likes" with 3 is sent as {"likes": 3}. The answer is a map too, although one key was
// given.
void V2KEVGroupManagerImpl::IncreaseGroupCounter(const V2KEVString& groupID, const V2KEVString& key, int64_t value,
                                                 V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) {
  // Group and key are checked, but the value is not: zero and negative amounts reach the engine as
  // given.
  if (groupID.Empty()) return Reject("IncreaseGroupCounter", __LINE__, callback, "groupID is empty");
  if (key.Empty()) return Reject("IncreaseGroupCounter", __LINE__, callback, "key is empty");
  im::IMEngine::GetInstance()->IncreaseGroupCounters(
      ConvertToStdString(groupID), {{ConvertToStdString(key), value}}, CounterAnswer(callback));
}

// Passes the amount on without changing its sign; the direction comes from the engine operation.
// So 3 is sent as 3, not as -3.
void V2KEVGroupManagerImpl::DecreaseGroupCounter(const V2KEVString& groupID, const V2KEVString& key, int64_t value,
                                                 V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) {
  if (groupID.Empty()) return Reject("DecreaseGroupCounter", __LINE__, callback, "groupID is empty");
  if (key.Empty()) return Reject("DecreaseGroupCounter", __LINE__, callback, "key is empty");
  im::IMEngine::GetInstance()->DecreaseGroupCounters(
      ConvertToStdString(groupID), {{ConvertToStdString(key), value}}, CounterAnswer(callback));
}
