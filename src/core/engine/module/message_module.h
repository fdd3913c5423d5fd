// MessageModule: the engine's view of the message center: its wiring, its
// start at login and stop at logout, the C2C, group and revoke
// synchronisation steps after login, and what the message provider forwards
// to it.
//
// The bodies here are the stand-in the engine runs while no message center
// is installed (EngineModuleFactory): the steps answer success with nothing
// synchronised, the reads answer empty, and sending or modifying a message
// fails with 7012, and so do cancelling and local insertion. Logic thread only; owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_MESSAGE_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_MESSAGE_MODULE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/group_revoke_record.h"
#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/provider/message_provider.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "core/model/enums/friend_type.h"
#include "core/model/enums/message_receive_option.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/friend/friend_group.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/friend/friend_search_param.h"
#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/friend_request/friend_response.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_application.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/group_result/group_member_operation_result.h"
#include "core/model/group_result/group_topic_info.h"
#include "core/model/group_result/group_topic_operation_result.h"
#include "core/model/group_search/group_member_search_param.h"
#include "core/model/group_search/group_search_param.h"
#include "core/model/history/download_param.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/message/message_locator.h"
#include "core/model/message/message_result.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "core/model/signaling/signaling_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/model/user/user_status.h"
#include "platform/base/callback.h"

class BriefGroupInfoProvider;
class BriefGroupMemberInfoProvider;
class BriefUserInfoProvider;
class ConversationProvider;

using C2CUnreadInfoCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<C2CUnreadInfo>& infos)>;

class MessageModule {
 public:
  virtual ~MessageModule() = default;

  virtual void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetBriefUserInfoProvider(BriefUserInfoProvider* /*provider*/) {}
  virtual void SetBriefGroupInfoProvider(BriefGroupInfoProvider* /*provider*/) {}
  virtual void SetBriefGroupMemberInfoProvider(BriefGroupMemberInfoProvider* /*provider*/) {}
  virtual void SetConversationProvider(ConversationProvider* /*provider*/) {}
  virtual void Init() {}
  virtual void Uninit() {}

  // The full C2C synchronisation; its answer carries the C2C unread records.
  virtual void SynchronizeC2CMessage(C2CUnreadInfoCallback callback);
  // Fetches up to |count| missed messages of the group, the newest of them
  // |latest_sequence| (the group's latest when the synchronisation saw it;
  // 0: the newest on the server when the fetch is made).
  virtual void SynchronizeGroupMessage(const std::string& /*group_id*/, uint32_t /*count*/, uint32_t /*time_period*/,
                                       uint64_t /*latest_sequence*/) {}
  // The group's latest sequence on the server at a synchronisation: a later
  // push beyond the next one shows that the messages between were lost.
  virtual void NoteGroupLatestSequence(const std::string& /*group_id*/, uint64_t /*sequence*/) {}
  // The synchronisation has asked for every group's missed messages that it
  // fetches and noted every group's latest sequence (or could not list the
  // groups): pushed group messages that waited for it may follow.
  virtual void GroupSynchronizationPlanned() {}
  virtual void SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& /*records*/) {}

  virtual void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);
  // The engine's send (the message stamped): |progress| hears the media
  // uploads, |callback| the result, exactly once.
  virtual void SendMessageWithProgress(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                                       OwnedMessageCallback callback);
  // (8020, ..., null) when no send of |message_id| is under way.
  virtual void CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback);
  // Stores a message the app made (status 5) and answers (0, "OK", copy).
  virtual void InsertLocalMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);
  virtual void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);
  virtual void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback);
  virtual void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback);
  virtual void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback);

  // ---- App operations (the facade's; the stand-ins answer 7012) ----
  virtual void RevokeMessage(const im::MessageKey& key, const std::string& reason, ModuleCallback<> callback);
  virtual void SetC2CMessageRead(const std::string& user_id, uint64_t read_time, ModuleCallback<> callback);
  virtual void SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence, ModuleCallback<> callback);
  virtual void GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                        ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  virtual void GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                          ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  virtual void QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys,
                                             ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  virtual void QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                            ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  virtual void QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators,
                                                 ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  virtual void SearchLocalMessage(const im::MessageSearchParam& param,
                                  ModuleCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback);
  virtual void SearchCloudMessage(
      const im::MessageSearchParam& param,
      ModuleCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback);
  virtual void UpdateLocalMessageContent(std::unique_ptr<im::Message> message, ModuleCallback<> callback);
  virtual void DeleteLocalMessage(const im::MessageKey& key, ModuleCallback<> callback);
  virtual void DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, ModuleCallback<> callback);
  virtual void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                        ModuleCallback<> callback);
  // As above, compacting the database afterwards only with |release_space|
  // (the engine's own clear of a deleted conversation does not). An empty
  // callback is not called.
  virtual void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                        bool release_space, ModuleCallback<> callback);
  virtual void ClearC2CCloudMessage(const std::string& user_id, ModuleCallback<> callback);
  virtual void ClearGroupCloudMessage(const std::string& group_id, ModuleCallback<> callback);
  virtual void DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                        ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback);
  virtual void SendMessageReceipts(const std::vector<im::MessageKey>& keys, ModuleCallback<> callback);
  virtual void GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                                       ModuleCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback);
  virtual void GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter, uint64_t next_sequence,
                                          uint32_t count, ModuleCallback<const im::GroupMessageReadMembers&> callback);
  virtual void SetMessageExtensions(std::unique_ptr<im::Message> message,
                                    const std::vector<im::MessageExtensionItem>& extensions,
                                    ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback);
  virtual void GetMessageExtensions(std::unique_ptr<im::Message> message,
                                    ModuleCallback<const std::vector<im::MessageExtensionItem>&> callback);
  virtual void DeleteMessageExtensions(std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
                                       ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback);
  virtual void AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                  ModuleCallback<> callback);
  virtual void RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                     ModuleCallback<> callback);
  virtual void GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
                                   ModuleCallback<const std::vector<im::MessageReactionResultItem>&> callback);
  virtual void GetMessageReactionUserList(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                          uint32_t next_sequence, uint32_t count,
                                          ModuleCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback);
  virtual void TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                             const std::string& target_language,
                             ModuleCallback<const std::map<std::string, std::string>&> callback);
  virtual void ConvertVoiceToText(const std::string& url, const std::string& language,
                                  ModuleCallback<const std::string&> callback);
  virtual void DownloadMessageElement(const im::DownloadParam& param, DownloadProgressCallback progress,
                                      ResultCallback callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_MESSAGE_MODULE_H_
