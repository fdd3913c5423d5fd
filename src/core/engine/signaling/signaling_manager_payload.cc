// SignalingManager: the payload of a signaling message (the JSON text in its
// custom element, read by every other client), the message that carries a
// step, and the usage scene of an invitation.
#include <utility>

#include "core/engine/signaling/signaling_manager.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/json/array.h"
#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/json_writer.h"
#include "core/foundation/json/object.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/logger.h"
#include "core/model/element/custom_element.h"

namespace {

constexpr int kBusinessID = 1;
constexpr int32_t kC2C = 1;
constexpr int32_t kGroup = 2;

constexpr char kExcludeTimeout[] = "excludeTimeoutSignalingFromHistoryMessage";
constexpr char kExcludeOriginal[] = "excludeOriginalSignalingFromHistoryMessage";
constexpr char kExcludeAny[] = "excludeFromHistoryMessage";

}  // namespace

std::string SignalingManager::EncodeSignalingInfo(const im::SignalingInfo& info, bool online_user_only) {
  imjson::Array invitees;
  for (const std::string& invitee : info.invitee_list) {
    if (!invitee.empty()) invitees.push_back(imjson::Value(invitee));
  }
  imjson::Object payload;
  payload["businessID"] = imjson::Value(kBusinessID);
  payload["inviteID"] = imjson::Value(info.invite_id);
  payload["groupID"] = imjson::Value(info.group_id);
  payload["inviter"] = imjson::Value(info.inviter);
  payload["inviteeList"] = imjson::Value(std::move(invitees));
  payload["data"] = imjson::Value(info.data);
  payload["actionType"] = imjson::Value(static_cast<int>(info.action_type));
  // Written as a signed 32-bit number, as the other clients read it.
  payload["timeout"] = imjson::Value(static_cast<int>(info.timeout));
  payload["onlineUserOnly"] = imjson::Value(online_user_only);
  return imjson::Serialize(imjson::Value(std::move(payload)));
}

im::SignalingInfo SignalingManager::ParseSignalingInfo(const std::string& text, const im::Message* message) {
  im::SignalingInfo info;
  if (message != nullptr) info.message = message->Clone();
  const imjson::Value payload = imjson::Deserialize(text);
  if (payload.GetType() != imjson::ObjectValue) return info;
  auto string_of = [&payload](const char* key, std::string* out) {
    if (payload.HasKey(key) && payload[key].GetType() == imjson::StringValue) *out = payload[key].ToString();
  };
  string_of("inviteID", &info.invite_id);
  string_of("groupID", &info.group_id);
  string_of("inviter", &info.inviter);
  string_of("data", &info.data);
  if (payload.HasKey("inviteeList") && payload["inviteeList"].GetType() == imjson::ArrayValue) {
    const imjson::Array invitees = payload["inviteeList"].ToArray();
    for (size_t i = 0; i < invitees.size(); ++i) {
      // An element that is not a string keeps its place as an empty entry.
      info.invitee_list.push_back(invitees[i].GetType() == imjson::StringValue ? invitees[i].ToString()
                                                                                : std::string());
    }
  }
  // Only numbers without fraction that fit in 32 bits are read; anything
  // else leaves 0.
  if (payload.HasKey("actionType") && payload["actionType"].GetType() == imjson::IntValue) {
    info.action_type = payload["actionType"].ToInt();
  }
  if (payload.HasKey("timeout") && payload["timeout"].GetType() == imjson::IntValue) {
    info.timeout = static_cast<uint32_t>(payload["timeout"].ToInt());
  }
  return info;
}

im::SignalingInfo SignalingManager::GetSignalingInfo(const im::Message* message) const {
  if (message == nullptr) {
    NEROVA_LOG(kLogError, "message is empty");
    return im::SignalingInfo();
  }
  if (message->message_elements.empty()) {
    NEROVA_LOG(kLogError, "message elements is empty");
    return im::SignalingInfo();
  }
  for (const auto& element : message->message_elements) {
    if (element == nullptr || element->element_type != im::kElementTypeCustom) continue;
    const auto* custom = static_cast<const im::CustomElement*>(element.get());
    if (custom->data.empty()) return im::SignalingInfo();
    return ParseSignalingInfo(custom->data, message);
  }
  return im::SignalingInfo();
}

std::string SignalingManager::SignalingScene(const std::string& data) {
  std::string scene = "OriginalUser";
  if (data.empty()) return scene;
  const imjson::Value value = imjson::Deserialize(data);
  if (value.GetType() != imjson::ObjectValue) return scene;
  for (const char* key : {"version", "businessID", "platform", "data"}) {
    if (!value.HasKey(key)) return scene;
  }
  const imjson::Value& business = value["businessID"];
  if (business.GetType() == imjson::StringValue && !business.ToString().empty()) scene = business.ToString();
  return scene;
}

bool SignalingManager::IsExcludedFromHistory(const im::SignalingInfo& info) {
  if (info.action_type == kActionTimeout) return info.data.find(kExcludeTimeout) != std::string::npos;
  return info.data.find(kExcludeOriginal) != std::string::npos || info.data.find(kExcludeAny) != std::string::npos;
}

std::unique_ptr<im::Message> SignalingManager::MakeSignalingMessage(const im::SignalingInfo& info,
                                                                    const std::string& c2c_receiver,
                                                                    bool online_user_only) const {
  auto message = std::make_unique<im::Message>();
  if (info.group_id.empty()) {
    message->message_type = kC2C;
    message->receiver_user_id = c2c_receiver;
  } else {
    message->message_type = kGroup;
    message->group_id = info.group_id;
  }
  message->sender_user_id = SelfUserID();
  message->SetOnlineOnly(online_user_only);
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = EncodeSignalingInfo(info, online_user_only);
  message->message_elements.push_back(std::move(custom));
  return message;
}
