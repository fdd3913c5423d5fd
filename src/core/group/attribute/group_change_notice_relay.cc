/*
 * Filters announced messages down to group tips and splits their content between the counter logic
 * and the attribute logic. Login registers the handler with the notify center and logout removes
 * it, with one flag keeping the two paired. Each tips element is judged on its own, so one message
 * can feed several groups.
 */
#include "core/group/attribute/group_change_notice_relay.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/attribute/group_attribute_logic.h"
#include "core/group/counter/group_counter_logic.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kGroupMessage = 2;
constexpr uint32_t kGroupTipsSubType = 20;
constexpr int32_t kAttributeChange = 7;

}  // namespace

GroupChangeNoticeRelay::GroupChangeNoticeRelay(GroupCounterLogic* counters, GroupAttributeLogic* attributes,
                                               JoinedCheck joined)
    : counters_(counters), attributes_(attributes), joined_(std::move(joined)) {}

GroupChangeNoticeRelay::~GroupChangeNoticeRelay() {
  // After a logout the registration is already gone, so only a relay that is still listening
  // removes it.
  if (listening_) NotifyCenter::GetInstance()->Unregister(kNotificationEvent, this);
}

void GroupChangeNoticeRelay::OnLogin() {
  if (listening_) return;
  listening_ = true;
  // |this| is the key that Unregister uses later; the bound weak pointer turns a late call into a
  // no-op.
  NotifyCenter::GetInstance()->Register(
      kNotificationEvent, this, base::BindRepeating(&GroupChangeNoticeRelay::OnNotice, weak_factory_.GetWeakPtr()));
}

void GroupChangeNoticeRelay::OnLogout() {
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kNotificationEvent, this);
}

void GroupChangeNoticeRelay::OnNotice(uint32_t /*source*/, const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_type != kGroupMessage || message->message_sub_type != kGroupTipsSubType) return;
  for (const std::unique_ptr<im::MessageBaseElement>& element : message->message_elements) {
    const auto* tips = dynamic_cast<const im::GroupTipsElement*>(element.get());
    if (tips == nullptr) continue;
    const std::string& group_id = tips->group_id.empty() ? message->group_id : tips->group_id;
    bool has_attributes = false;
    for (const im::GroupInfoChangeItem& change : tips->group_info_change_list) {
      has_attributes |= change.change_type == kAttributeChange;
    }
    // Tested before the joined check, so tips without relevant changes cause no warning.
    if (tips->group_counter_change_info_list.empty() && !has_attributes) continue;
    if (!joined_(group_id)) {
      Logger::Log(kLogWarn, "group_change_notice_relay", "OnNotice", __LINE__,
                  FormatString("notice of a group not joined|group_id:%s", group_id.c_str()));
      continue;
    }
    if (!tips->group_counter_change_info_list.empty()) {
      counters_->ProcessGroupCounterNotify(group_id, tips->group_counter_change_info_list);
    }
    // List order is kept because the attribute cache moves by single sequence steps: with the
    // cache at 4, handing over 6 before 5 would count as a skipped step.
    for (const im::GroupInfoChangeItem& change : tips->group_info_change_list) {
      if (change.change_type != kAttributeChange) continue;
      attributes_->ProcessGroupAttributeChangeNotify(group_id, change.attribute_change_type, change.attribute_sequence,
                                                     change.force_fetch_all_attributes, change.attributes);
    }
  }
}
