// SplitConvertedIDs: the answer of a user-ID to tiny-ID conversion split into
// the tiny IDs a request carries (in user-ID order) and the map that names
// the user of each tiny ID an answer reports. Logic thread; no state.
#ifndef NEROVA_CORE_RELATIONSHIP_WIRE_CONVERTED_IDS_H_
#define NEROVA_CORE_RELATIONSHIP_WIRE_CONVERTED_IDS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace relationship_wire {

struct ConvertedIDs {
  std::vector<uint64_t> tiny_ids;
  std::map<uint64_t, std::string> user_ids;
};

inline ConvertedIDs SplitConvertedIDs(const std::map<std::string, uint64_t>& tiny_ids) {
  ConvertedIDs split;
  split.tiny_ids.reserve(tiny_ids.size());
  for (const auto& [user_id, tiny_id] : tiny_ids) {
    split.tiny_ids.push_back(tiny_id);
    split.user_ids[tiny_id] = user_id;
  }
  return split;
}

}  // namespace relationship_wire

#endif  // NEROVA_CORE_RELATIONSHIP_WIRE_CONVERTED_IDS_H_
