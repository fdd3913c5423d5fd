// The interface's number for a kind of group information change. Pure
// function; any thread.
#ifndef NEROVA_API_CPP_CONVERT_GROUP_CHANGE_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_GROUP_CHANGE_CONVERT_H_

#include <cstdint>

// The engine's kinds 1 (name) to 12 (invite option) keep their numbers, so
// an attribute change (7) and an empty change (9) are not mistaken for a
// name change (1); an unknown kind becomes 1, the value's default.
int32_t ConvertToV2KEVGroupInfoChangeType(int32_t engine_change_type);

#endif  // NEROVA_API_CPP_CONVERT_GROUP_CHANGE_CONVERT_H_
