// im::DoruComponentType and im::DoruStyleType: the key and value of the UI
// component usage map that the interfaces report once per component. The
// values travel as plain numbers in data reports.
#ifndef NEROVA_CORE_MODEL_ENUMS_DORU_TYPES_H_
#define NEROVA_CORE_MODEL_ENUMS_DORU_TYPES_H_

#include <cstdint>

namespace im {

enum DoruComponentType : int32_t {
  kDoruComponentKitWithoutCore = 0,
  kDoruComponentCore = 1,
  kDoruComponentConversationList = 2,
  kDoruComponentChat = 3,
  kDoruComponentContacts = 4,
  kDoruComponentGroups = 5,
  kDoruComponentSearch = 6,
  kDoruComponentOfflinePush = 7,
  kDoruComponentReserved = 8,
  kDoruComponentGroupNotes = 9,
  kDoruComponentPolls = 10,
  kDoruComponentConversationMarks = 11,
  kDoruComponentConversationGroups = 12,
};

enum DoruStyleType : int32_t {
  kDoruStyleClassic = 0,
  kDoruStyleMinimalist = 1,
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ENUMS_DORU_TYPES_H_
