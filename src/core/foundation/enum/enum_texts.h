// The fixed English texts of the system's enumerated values, as they appear
// in log lines, the `ToString` forms of the `im` value types and the data
// reports; the three build constants; the mapping of socket errors to the
// system's error codes; and small text forms of booleans and collections.
// Every function is stateless and safe on any thread. The texts, misspellings
// included, are part of what support teams and the servers read: never
// change one.
#ifndef NEROVA_CORE_FOUNDATION_ENUM_ENUM_TEXTS_H_
#define NEROVA_CORE_FOUNDATION_ENUM_ENUM_TEXTS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Build constants.
int GetSDKType();
std::string GetSDKVersionString();
int GetClientTypeCode();

std::string BoolToString(bool value);
std::string RegionToString(int region);
std::string IPTypeToString(int type);
std::string NetworkStatusToString(int status);
std::string ConnectReasonToString(int reason);
std::string IPSourceToString(int source);
std::string PacketEncryptTypeToString(int type);
std::string DatabaseEncryptTypeToString(int type);
std::string ProxyTypeToString(int type);
std::string HttpMethodToString(int method);
std::string LogLevelToString(int level);
std::string ApiLanguageToString(int language);
std::string PlatformToString(int platform);
std::string FileBusinessIDToString(int id);
std::string ConversationTypeToString(int type);
std::string MessageTypeToString(int type);
std::string MessageSourceToString(int source);
std::string MessageStatusToString(int status);
std::string MessagePriorityToString(int priority);
std::string ImageFormatToString(int format);
std::string ImageTypeToString(int type);
std::string OfflinePushFlagToString(int flag);
std::string IgnoreFlagToString(int flag);
std::string GroupInfoChangeTypeToString(int type);
std::string GroupAttributeChangeTypeToString(int type);
std::string GroupTipsTypeToString(int type);
std::string GroupAtTypeToString(int type);
std::string GroupMemberRoleToString(unsigned int role);
std::string GroupAddOptionToString(int option);
std::string GroupApplicationTypeToString(int type);
std::string GroupApplicationHandleStatusToString(int status);
std::string ResponseTypeToString(int type);
std::string GenderToString(int gender);
std::string FriendTypeToString(int type);
std::string AllowTypeToString(int type);
std::string FriendApplicationTypeToString(int type);
std::string FriendResponseTypeToString(int type);
std::string FriendRelationTypeToString(int type);
std::string MessageReceiveOptionToString(int option);
std::string ConversationEventTypeToString(int type);
std::string SignalingActionTypeToString(int type);
std::string ChangeOperationToString(int operation);
std::string LoginStatusToString(int status);
std::string UserStatusTypeToString(int type);
std::string GroupSystemNoticeTypeToString(int type);
std::string FriendNotifyTypeToString(unsigned int type);
std::string DeviceVendorToString(int vendor);
std::string NetworkTypeToString(int type);
// The app's framework kind for reports; values outside the table give "".
std::string FrameworkTypeToString(int type);

// A socket error number of the network layer (0 OK, negative errors) as the
// system's error code: 0 for OK and IO_PENDING, 95xx or 7012 otherwise.
uint32_t NetErrorToIMErrorCode(int net_error);
// "OK" for 0, otherwise "ERR_" and the error's name ("ERR_<unknown>" for a
// number without a name).
std::string NetErrorToString(int net_error);

// "C2CSignaling" → 16, "GroupSignaling" → 17, anything else 0.
int SignalingTagToType(const std::string& tag);
// The report event code of a signaling scene under its tag (1601..1608 for
// C2C, 1701..1708 for groups), 0 for any other scene or tag. Exact match.
int SignalingSceneToEventCode(const std::string& scene, const std::string& tag);

// Receive option of the interface (1..3) to the server's value (0..2);
// anything else gives 0xFFFFFFFF.
uint32_t MessageReceiveOptionToServer(int option);
// The server's value (0..2) to the interface's option (1..3); anything else 0.
int MessageReceiveOptionFromServer(uint32_t server_value);
inline int ServerFlagToMessageReceiveOption(uint32_t server_value) {
  return MessageReceiveOptionFromServer(server_value);
}

bool IsHttpPost(int method);

// Collections joined by ", " in their own order.
std::string Uint64SetToString(const std::set<uint64_t>& values);
std::string StringSetToString(const std::set<std::string>& values);
// Each entry as "key:value".
std::string StringInt64MapToString(const std::map<std::string, int64_t>& values);

#endif  // NEROVA_CORE_FOUNDATION_ENUM_ENUM_TEXTS_H_
