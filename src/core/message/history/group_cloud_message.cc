#include "core/message/history/group_cloud_message.h"

#include <algorithm>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/message/codec/group_cloud_message_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "platform/base/bind.h"

GroupCloudMessage::GroupCloudMessage() = default;
GroupCloudMessage::~GroupCloudMessage() = default;

void GroupCloudMessage::GetCloudMessage(const std::string& group_id, const im::MessageListGetOption& option,
                                        Completion completion) {
  const uint32_t count = std::min(option.count, kMaxCount);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      group_id.empty() || count == 0 ? nullptr : GroupCloudMessageCodec().EncodeSequenceRangeRequest(group_id, 0, count);
  if (body == nullptr) {
    std::move(completion).Run(kInvalidParameterCode, "invalid group_id or count", {}, {});
    return;
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(IsCommunityGroupID(group_id) ? kCommunityGetCommand : kGroupGetCommand);
  packet->SetBody(*body);
  LongConnection::GetInstance()->Send(
      std::move(packet), base::BindOnce(&GroupCloudMessage::OnResponse, weak_factory_.GetWeakPtr(), std::move(completion)));
}

void GroupCloudMessage::OnResponse(Completion completion, int32_t code, const std::string& message,
                                   im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    std::move(completion).Run(code, message, {}, {});
    return;
  }
  std::vector<std::shared_ptr<im::Message>> messages;
  std::set<uint32_t> invisible;
  bool first = false;
  bool second = false;
  base::Value result = GroupCloudMessageCodec().Decode(body, &messages, &first, &second, &invisible);
  const int32_t result_code = static_cast<int32_t>(result.FindUint32Key("uint32_code").value_or(0));
  const std::string* text = result.FindStringKey("bytes_err_msg");
  if (result_code != 0) {
    std::move(completion).Run(result_code, text ? *text : std::string(), {}, invisible);
    return;
  }
  messages.erase(std::remove(messages.begin(), messages.end(), nullptr), messages.end());
  // The answer names members by tiny ID; the dispatcher needs user IDs.
  ConvertMessageTinyIDToUserID(
      messages, base::BindOnce(
                    [](base::WeakPtr<GroupCloudMessage> self, Completion completion, std::set<uint32_t> invisible,
                       const std::vector<std::shared_ptr<im::Message>>& converted) {
                      if (!self) return;
                      std::move(completion).Run(0, "", converted, invisible);
                    },
                    weak_factory_.GetWeakPtr(), std::move(completion), std::move(invisible)));
}
