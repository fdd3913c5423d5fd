/*
 * Turns numeric codes into fixed texts, mostly by scanning a small constant table inside each
 * function and falling back to a default for values it does not list. The default differs by
 * function: a word such as "unknown", an empty string, a real category, or the number itself. The
 * remaining functions translate between numbering schemes with switches, string comparisons and
 * range checks, or join sets and maps into one line. Nothing here keeps mutable state, so calls
 * may come in any order, but similar enumerations often number the same idea differently, so a
 * value must go to the function of its own enumeration.
 */
#include "core/foundation/enum/enum_texts.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "platform/net/net_errors.h"

namespace {

// One table row. The wide signed |value| lets int and unsigned int codes be compared without
// changing their value, and |text| points to a string literal, which lives as long as the program.
struct Entry {
  long long value;
  const char* text;
};

// Looks |value| up in a small table; |other| when it is not listed.
template <std::size_t N>
std::string Lookup(const Entry (&table)[N], long long value, const char* other) {
  // The first match wins, so if a value were listed twice the later row would never be used. The
  // array is taken by reference so that its size N is deduced, and adding a row needs no count to
  // be updated.
  for (const Entry& e : table) {
    if (e.value == value) return e.text;
  }
  // |other| must not be null, since a std::string is built from it.
  return other;
}

// Same scan as Lookup, but an unlisted value comes back in decimal, so a code added elsewhere can
// still be identified in a log: 8 gives "8" rather than "unknown".
template <std::size_t N>
std::string LookupOrNumber(const Entry (&table)[N], long long value) {
  for (const Entry& e : table) {
    if (e.value == value) return e.text;
  }
  return std::to_string(value);
}

}  // namespace

int GetSDKType() { return 2; }
// GetSDKVersionString is generated from the project's version (sdk_version.cc.in).
int GetClientTypeCode() { return 1023; }

std::string BoolToString(bool value) { return value ? "true" : "false"; }

// The fallback is itself a region name and not a marker for bad input: 0, 7 and -1 all give
// "Chinese".
std::string RegionToString(int region) {
  static const Entry kTable[] = {{1, "Singapore"}, {2, "South Korea"}, {3, "Germany"}, {4, "India"},
                                 {5, "Japan"},     {6, "America"},     {255, "Custom"}};
  return Lookup(kTable, region, "Chinese");
}

std::string IPTypeToString(int type) {
  static const Entry kTable[] = {{1, "IPv4"}, {2, "IPv6"}, {3, "mix"}};
  return Lookup(kTable, type, "unknown");
}

// An unlisted status such as 3 gives an empty string, so a log line built from it shows no text at
// that place.
std::string NetworkStatusToString(int status) {
  static const Entry kTable[] = {
      {0, "network disconnected"}, {1, "network connecting"}, {2, "network connected"}};
  return Lookup(kTable, status, "");
}

// 0 is a listed reason, so a zero-initialised value reads as "first connect"; only values outside
// 0..9 give the empty string.
std::string ConnectReasonToString(int reason) {
  static const Entry kTable[] = {{0, "first connect"},        {1, "system network change"},
                                 {2, "packet send timeout"},  {3, "server overload"},
                                 {4, "socket close by peer"}, {5, "sso become island"},
                                 {6, "nonexistent connection"}, {7, "proxy info change"},
                                 {8, "long time slience"},    {9, "enter foreground"}};
  return Lookup(kTable, reason, "");
}

// As with the connect reasons, 0 has its own text ("http dns") and is not an unset marker; 8 and
// above, or a negative value, give the empty string.
std::string IPSourceToString(int source) {
  static const Entry kTable[] = {{0, "http dns"},   {1, "anycast"},      {2, "local dns"},
                                 {3, "server push"}, {4, "hard code"},   {5, "test"},
                                 {6, "custom server"}, {7, "concurrent request"}};
  return Lookup(kTable, source, "");
}

// 0 is a definite answer, "no encrypt", while a value outside 0..6 gives "unknown encrypt". The
// two must stay distinct for a reader of the logs.
std::string PacketEncryptTypeToString(int type) {
  static const Entry kTable[] = {{0, "no encrypt"}, {1, "TEA"},     {2, "TEA(empty key)"},
                                 {3, "check"},      {4, "SM4 ECB"}, {5, "SM4 GCM"},
                                 {6, "AES"}};
  return Lookup(kTable, type, "unknown encrypt");
}

// Numbered separately from PacketEncryptTypeToString: 1 is "XOR" here but "TEA" there, and 4 is
// "AES" here but "SM4 ECB" there. 0 has no row and reaches "None" through the fallback, as does
// any other unlisted value.
std::string DatabaseEncryptTypeToString(int type) {
  static const Entry kTable[] = {{1, "XOR"}, {2, "TEA"}, {3, "SM4"}, {4, "AES"}};
  return Lookup(kTable, type, "None");
}

std::string ProxyTypeToString(int type) {
  static const Entry kTable[] = {
      {0, "none"}, {1, "http proxy"}, {2, "socks5 proxy"}, {3, "pac proxy"}};
  return Lookup(kTable, type, "unknown");
}

// Only 1 is "Post"; every other value, 0 and 2 included, reads as "Get". IsHttpPost tests the same
// number, so the two must change together.
std::string HttpMethodToString(int method) { return method == 1 ? "Post" : "Get"; }

// Both 0 and values above 7 give "None", so this text alone does not show that logging was set to
// level 0.
std::string LogLevelToString(int level) {
  static const Entry kTable[] = {{1, "Test"}, {2, "Verbose"}, {3, "Debug"}, {4, "Info"},
                                 {5, "Warn"}, {6, "Error"},   {7, "Assert"}};
  return Lookup(kTable, level, "None");
}

std::string ApiLanguageToString(int language) {
  static const Entry kTable[] = {{1, "Java"}, {2, "Objective-C"}, {3, "Swift"},
                                 {4, "C"},    {5, "C++"},         {6, "ArkTS"}};
  return Lookup(kTable, language, "Unknown");
}

// The codes are not contiguous: 6 to 12 have no row and give "Other", then 13 is "IPAD".
std::string PlatformToString(int platform) {
  static const Entry kTable[] = {{1, "Windows"}, {2, "Android"},   {3, "iOS"},
                                 {4, "Mac"},     {5, "Simulator"}, {13, "IPAD"}};
  return Lookup(kTable, platform, "Other");
}

// Group is 1 and c2c is 2 here, the reverse of ConversationTypeToString, so an id must not be
// passed to the other function or used as a conversation type.
std::string FileBusinessIDToString(int id) {
  static const Entry kTable[] = {
      {0, "default"}, {1, "group"}, {2, "c2c"}, {3, "user face"}, {4, "group face"}};
  return Lookup(kTable, id, "unknown");
}

std::string ConversationTypeToString(int type) {
  static const Entry kTable[] = {{1, "c2c"}, {2, "group"}};
  return Lookup(kTable, type, "unknown");
}

// 1 and 2 match ConversationTypeToString; 3 exists only here, and the conversation function would
// print it as "unknown".
std::string MessageTypeToString(int type) {
  static const Entry kTable[] = {{1, "c2c"}, {2, "group"}, {3, "multiple synchronize"}};
  return Lookup(kTable, type, "unknown");
}

// 10 and 12 are listed with the same text as the fallback, so the text "unknown" cannot be turned
// back into one source number.
std::string MessageSourceToString(int source) {
  static const Entry kTable[] = {{1, "conversation synchronize"},
                                 {2, "send message"},
                                 {3, "insert local message"},
                                 {4, "receive message"},
                                 {5, "c2c synchronize"},
                                 {6, "group synchronize"},
                                 {7, "c2c history message from cloud"},
                                 {8, "group history message from cloud"},
                                 {9, "longpolling"},
                                 {10, "unknown"},
                                 {11, "message received when join group"},
                                 {12, "unknown"},
                                 {13, "longpolling broadcast"}};
  return Lookup(kTable, source, "unknown");
}

std::string MessageStatusToString(int status) {
  static const Entry kTable[] = {{1, "sending"},        {2, "success"},     {3, "send failed"},
                                 {4, "deleted"},        {5, "local imported"}, {6, "revoked"},
                                 {7, "need notified"},  {8, "revoked need notified"}};
  return Lookup(kTable, status, "unknown");
}

std::string MessagePriorityToString(int priority) {
  static const Entry kTable[] = {{1, "high"}, {2, "normal"}, {3, "low"}, {4, "lowest"}};
  return Lookup(kTable, priority, "unknown");
}

std::string ImageFormatToString(int format) {
  static const Entry kTable[] = {{1, "jpg"}, {2, "gif"}, {3, "png"}, {4, "bmp"}};
  return Lookup(kTable, format, "unknown");
}

// Counts from 0, so a zero value means "origin", whereas ImageFormatToString counts from 1 and
// prints "unknown" for 0.
std::string ImageTypeToString(int type) {
  static const Entry kTable[] = {{0, "origin"}, {1, "high"}, {2, "low"}};
  return Lookup(kTable, type, "unknown");
}

std::string OfflinePushFlagToString(int flag) {
  static const Entry kTable[] = {{0, "default"}, {1, "no push"}};
  return Lookup(kTable, flag, "unknown");
}

std::string IgnoreFlagToString(int flag) {
  static const Entry kTable[] = {{0, "default"}, {1, "ignore"}};
  return Lookup(kTable, flag, "unknown");
}

// The listed value 9 and the fallback share the text "none", so 0, 9 and 13 look alike in the
// output.
std::string GroupInfoChangeTypeToString(int type) {
  static const Entry kTable[] = {{1, "name"},
                                 {2, "introduction"},
                                 {3, "notification"},
                                 {4, "face url"},
                                 {5, "owner"},
                                 {6, "custom"},
                                 {7, "attribute"},
                                 {8, "shut up all"},
                                 {9, "none"},
                                 {10, "message receive option"},
                                 {11, "apply approve option"},
                                 {12, "invite approve option"}};
  return Lookup(kTable, type, "none");
}

std::string GroupAttributeChangeTypeToString(int type) {
  static const Entry kTable[] = {{1, "reset"}, {2, "update"}, {3, "clear"}, {4, "delete"}};
  return Lookup(kTable, type, "none");
}

// 8 and 9 have no row. Through LookupOrNumber they print as "8" and "9", which keeps an unlisted
// tip traceable.
std::string GroupTipsTypeToString(int type) {
  static const Entry kTable[] = {{0, "none"},
                                 {1, "member join"},
                                 {2, "member quit"},
                                 {3, "member kicked"},
                                 {4, "grant administrator"},
                                 {5, "revoke administrator"},
                                 {6, "group info changed"},
                                 {7, "group member info changed"},
                                 {10, "group member banned"},
                                 {11, "group member unbanned"},
                                 {12, "group counter changed"}};
  return LookupOrNumber(kTable, type);
}

std::string GroupAtTypeToString(int type) {
  static const Entry kTable[] = {{1, "at me"}, {2, "at all"}};
  return Lookup(kTable, type, "unknown");
}

// Roles are matched exactly, not as thresholds: 300 is "administrator" but 301 is "unknown". The
// unsigned argument is widened to long long before the comparison, so a large value stays positive
// and simply matches no row.
std::string GroupMemberRoleToString(unsigned int role) {
  static const Entry kTable[] = {{200, "member"}, {300, "administrator"}, {400, "owner"}};
  return Lookup(kTable, role, "unknown");
}

std::string GroupAddOptionToString(int option) {
  static const Entry kTable[] = {
      {1, "forbid any"}, {2, "need authentication"}, {3, "allow any"}};
  return Lookup(kTable, option, "unknown");
}

std::string GroupApplicationTypeToString(int type) {
  static const Entry kTable[] = {{1, "join"},
                                 {2, "invitation send to invitee"},
                                 {3, "invitation send to admin"}};
  return Lookup(kTable, type, "unknown");
}

std::string GroupApplicationHandleStatusToString(int status) {
  static const Entry kTable[] = {
      {1, "unhandled"}, {2, "handled by other"}, {3, "handled by self"}};
  return Lookup(kTable, status, "unknown");
}

std::string ResponseTypeToString(int type) {
  static const Entry kTable[] = {{1, "agree"}, {2, "refuse"}};
  return Lookup(kTable, type, "unknown");
}

std::string GenderToString(int gender) {
  static const Entry kTable[] = {{1, "male"}, {2, "female"}};
  return Lookup(kTable, gender, "unknown");
}

std::string FriendTypeToString(int type) {
  static const Entry kTable[] = {{1, "single"}, {2, "both"}};
  return Lookup(kTable, type, "unknown");
}

// The fallback carries a meaning here: 2 prints "deny any", and so does any other unlisted value.
// "allow any" is 0 in this enumeration but 3 in GroupAddOptionToString.
std::string AllowTypeToString(int type) {
  static const Entry kTable[] = {{0, "allow any"}, {1, "need confirm"}};
  return Lookup(kTable, type, "deny any");
}

std::string FriendApplicationTypeToString(int type) {
  static const Entry kTable[] = {{1, "come in"}, {2, "send out"}, {3, "both"}};
  return Lookup(kTable, type, "unknown");
}

// Not interchangeable with ResponseTypeToString: 2 is an agreement here and "refuse" there, and
// the rejection is 3.
std::string FriendResponseTypeToString(int type) {
  static const Entry kTable[] = {{1, "agree"}, {2, "agree and add friend"}, {3, "reject"}};
  return Lookup(kTable, type, "unknown");
}

// "none" comes only from the fallback, so it covers 0 as well as values outside 1..3.
std::string FriendRelationTypeToString(int type) {
  static const Entry kTable[] = {
      {1, "in my friend list"}, {2, "in other friend list"}, {3, "both friend"}};
  return Lookup(kTable, type, "none");
}

// Expects the interface numbering. A server value must first pass through
// MessageReceiveOptionFromServer: server value 1 becomes 2, "not receive", whereas passing the 1
// directly would print "auto receive".
std::string MessageReceiveOptionToString(int option) {
  static const Entry kTable[] = {
      {1, "auto receive"}, {2, "not receive"}, {3, "receive without offline push"}};
  return Lookup(kTable, option, "unknown");
}

std::string ConversationEventTypeToString(int type) {
  static const Entry kTable[] = {{1, "delete"},
                                 {2, "place head"},
                                 {3, "unplace head"},
                                 {4, "update conversation mark"},
                                 {5, "create conversation group"},
                                 {6, "delete conversation group"},
                                 {7, "update conversation group"}};
  return Lookup(kTable, type, "unknown");
}

std::string SignalingActionTypeToString(int type) {
  static const Entry kTable[] = {{1, "invite"},
                                 {2, "cancel invite"},
                                 {3, "accept invite"},
                                 {4, "reject invite"},
                                 {5, "invite timeout"}};
  return Lookup(kTable, type, "unknown");
}

std::string ChangeOperationToString(int operation) {
  static const Entry kTable[] = {{1, "update"}, {2, "delete"}, {3, "create"}};
  return Lookup(kTable, operation, "unknown");
}

std::string LoginStatusToString(int status) {
  static const Entry kTable[] = {
      {1, "Logined"}, {2, "Logining"}, {3, "UnLogined"}, {4, "Logouting"}};
  return Lookup(kTable, status, "unknown");
}

std::string UserStatusTypeToString(int type) {
  static const Entry kTable[] = {{1, "online"}, {2, "offline"}, {3, "unlogined"}};
  return Lookup(kTable, type, "unknown");
}

// Separate from the codes of GroupTipsTypeToString: "grant administrator" is 9 here and 4 there.
// The values 24 to 254 have no row and print as plain numbers, so a new notice type is still
// recognisable.
std::string GroupSystemNoticeTypeToString(int type) {
  static const Entry kTable[] = {{0, "none"},
                                 {1, "join group request"},
                                 {2, "join group accept response"},
                                 {3, "join group refuse response"},
                                 {4, "kicked from group"},
                                 {5, "group dismiss"},
                                 {6, "group created"},
                                 {7, "invited into group"},
                                 {8, "quit group"},
                                 {9, "grant administrator"},
                                 {10, "revoke administrator"},
                                 {11, "group recycled"},
                                 {12, "invite into group request for invitee"},
                                 {13, "invite into group accept response"},
                                 {14, "invite into group refuse response"},
                                 {15, "read report"},
                                 {16, "shutup members"},
                                 {17, "topic create"},
                                 {18, "topic delete"},
                                 {19, "group message read"},
                                 {20, "group message receive option change"},
                                 {21, "banned from group"},
                                 {22, "unbanned from group"},
                                 {23, "invite into group request for admin"},
                                 {255, "custom info"}};
  return LookupOrNumber(kTable, type);
}

// 15 is listed as "unknown", the same text an unlisted value such as 18 gets.
std::string FriendNotifyTypeToString(unsigned int type) {
  static const Entry kTable[] = {{0, "none"},
                                 {1, "add to friend list"},
                                 {2, "delete from friend list"},
                                 {3, "add application for friend list"},
                                 {4, "delete application for friend list"},
                                 {5, "add to black list"},
                                 {6, "delete from black list"},
                                 {7, "read application for friend list"},
                                 {8, "friend data update"},
                                 {9, "add to recommend list"},
                                 {10, "delete from recommend list"},
                                 {11, "add to friendship response list"},
                                 {12, "delete from friendship response list"},
                                 {13, "read recommend list"},
                                 {14, "read friendship response list"},
                                 {15, "unknown"},
                                 {16, "add to friend group list"},
                                 {17, "delete from friend group list"}};
  return Lookup(kTable, type, "unknown");
}

std::string DeviceVendorToString(int vendor) {
  static const Entry kTable[] = {{0, "0-unknown"},       {1000, "1000-iOS"},
                                 {1001, "1001-macOS"},   {2000, "2000-XiaoMi"},
                                 {2001, "2001-HuaWei"},  {2002, "2002-otherAndroid"},
                                 {2003, "2003-Meizu"},   {2004, "2004-OPPO"},
                                 {2005, "2005-vivo"},    {3000, "3000-Windows"},
                                 {4000, "4000-Linux"}};
  // The scan is written out because the fallback is built from the number, which Lookup's fixed
  // text cannot express. Listed texts carry their own number as a prefix, so number and prefix
  // must agree in each row.
  for (const Entry& e : kTable) {
    if (e.value == vendor) return e.text;
  }
  // Keeps the "number-name" shape of the table's texts: 2006 gives "2006-Unkown". The suffix is
  // spelled differently from the row for 0, so a log search for one does not find the other.
  return std::to_string(vendor) + "-Unkown";
}

// A switch suits this mapping because many codes share one text. Codes in the gaps, such as 0, 3,
// 100 and 116, give "unknown".
std::string NetworkTypeToString(int type) {
  switch (type) {
    case 1:
      return "WIFI";
    case 2:
    case 101:
    case 102:
    case 104:
    case 107:
    case 111:
      return "2G";
    case 200:
      return "Wire";
    case 98:
    case 99:
    case 103:
    case 105:
    case 106:
    case 108:
    case 109:
    case 110:
    case 112:
    case 114:
    case 115:
      return "3G";
    // 113 lies between the 3G codes 112 and 114, so the 3G list cannot be shortened to one range.
    case 113:
      return "4G";
    case 120:
    case 121:
      return "5G";
    default:
      return "unknown";
  }
}

// Each combined code is the plain code plus 10: 4 is "Unity" and 14 is "Unity&UIKit". A new
// framework therefore needs two rows to be named in both forms; until then its codes give an empty
// string.
std::string FrameworkTypeToString(int type) {
  // Cross-platform frameworks alone (1..9) and combined with the service's
  // UI component kit (11..19).
  static const Entry kTable[] = {{1, "Flutter"},
                                 {2, "UniApp"},
                                 {3, "ReactNative"},
                                 {4, "Unity"},
                                 {5, "Electron"},
                                 {6, "Cocos"},
                                 {11, "Flutter&UIKit"},
                                 {12, "UniApp&UIKit"},
                                 {13, "ReactNative&UIKit"},
                                 {14, "Unity&UIKit"},
                                 {15, "Electron&UIKit"},
                                 {16, "Cocos&UIKit"}};
  return Lookup(kTable, type, "");
}

uint32_t NetErrorToIMErrorCode(int net_error) {
  switch (net_error) {
    // -1 is the pending result: the operation is still under way and has not failed, so it shares
    // 0 with success. A caller that must tell finished from pending has to look at |net_error|
    // itself.
    case 0:
    case -1:
      return 0;
    case -7:
      return 9510;
    // The one result outside the 95xx group, so a range test on 95xx would miss this error.
    case -9:
      return 7012;
    case -15:
      return 9515;
    case -101:
      return 9517;
    case -102:
      return 9511;
    case -108:
      return 9516;
    case -109:
      return 9512;
    case -176:
      return 9513;
    // Catches positive numbers as well as unlisted negative ones. No unlisted value can return 0,
    // so an unfamiliar error is not mistaken for success.
    default:
      return 9508;  // also -103 to -107
  }
}

std::string NetErrorToString(int net_error) { return net::ErrorToShortString(net_error); }

int SignalingTagToType(const std::string& tag) {
  if (tag == "C2CSignaling") return 16;
  if (tag == "GroupSignaling") return 17;
  return 0;
}

int SignalingSceneToEventCode(const std::string& scene, const std::string& tag) {
  // The position in this array determines the event code, so a new scene belongs at the end;
  // inserting one earlier would renumber those after it.
  static const char* const kScenes[] = {"OriginalUser", "Live", "ChatSalon", "Edu",
                                        "KTV",          "VoiceRoom", "av_call", "Chorus"};
  int base = 0;
  if (tag == "C2CSignaling") {
    base = 1600;
  } else if (tag == "GroupSignaling") {
    base = 1700;
  } else {
    // Leaving here for an unlisted tag keeps base 0 out of the loop, where a known scene would
    // otherwise produce a code from 1 to 8.
    return 0;
  }
  // The bound 8 is the length of kScenes and must change with it. For "KTV" under
  // "GroupSignaling", i is 4 and the result is 1700 + 4 + 1 = 1705; for "Live" under
  // "C2CSignaling" it is 1602.
  for (int i = 0; i < 8; ++i) {
    if (scene == kScenes[i]) return base + i + 1;
  }
  return 0;
}

uint32_t MessageReceiveOptionToServer(int option) {
  // The range test comes before the subtraction so that 4 is refused and does not become 3, which
  // lies outside the server's values.
  if (option >= 1 && option <= 3) return static_cast<uint32_t>(option - 1);
  // The marker is outside 0..2, so MessageReceiveOptionFromServer turns it into 0 and does not
  // mistake it for a real option.
  return 0xFFFFFFFFu;
}

int MessageReceiveOptionFromServer(uint32_t server_value) {
  // The argument is unsigned, so a negative number converted by the caller becomes a large one and
  // this single upper bound rejects it too. The failure value 0 is no valid option, and
  // MessageReceiveOptionToString prints it as "unknown".
  if (server_value <= 2) return static_cast<int>(server_value) + 1;
  return 0;
}

bool IsHttpPost(int method) { return method == 1; }

std::string Uint64SetToString(const std::set<uint64_t>& values) {
  std::string out;
  for (uint64_t v : values) {
    // Testing |out| is enough to place separators here, because a number's text is never empty.
    // The set iterates in numeric order, so {10, 9} gives "9, 10".
    if (!out.empty()) out += ", ";
    out += std::to_string(v);
  }
  return out;
}

std::string StringSetToString(const std::set<std::string>& values) {
  std::string out;
  // A flag is needed because the first element may be an empty string, leaving |out| empty after
  // it. The set {"", "a"} gives ", a"; a test on |out| would drop the separator and lose the trace
  // of the first element.
  bool first = true;
  for (const std::string& v : values) {
    if (!first) out += ", ";
    out += v;
    first = false;
  }
  return out;
}

// Entries follow the map's key order, so b = 2 and a = 1 give "a:1, b:2", and an empty map gives
// an empty string. Keys are not escaped: the key "a:b" with 1 gives "a:b:1", so the text is for
// reading and cannot be split back reliably.
std::string StringInt64MapToString(const std::map<std::string, int64_t>& values) {
  std::string out;
  bool first = true;
  for (const auto& [key, value] : values) {
    if (!first) out += ", ";
    out += key;
    out += ':';
    out += std::to_string(value);
    first = false;
  }
  return out;
}
