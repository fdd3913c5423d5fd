/*
 * Gives every conversation operation a fixed answer without doing any work. Synchronisation,
 * single and list lookup and the two unread-info methods report success with nothing in it; the
 * remaining operations fail with kModuleMissingCode and kAppOperationMissing. Each callback runs
 * before its method returns and is not tested for null, so callers must pass a bound one and be
 * ready for the answer during the call.
 */
#include "core/engine/module/conversation_module.h"

#include <utility>

// Success rather than failure: a caller that continues after synchronising goes on at once.
void ConversationModule::SynchronizeConversationList(ResultCallback callback) { std::move(callback).Run(0, "OK"); }

// Code 0 comes with a null conversation, so a caller must test the pointer as well as the code.
void ConversationModule::GetConversationInfo(const im::ConversationKey&, uint32_t, ConversationCallback callback) {
  std::move(callback).Run(0, "OK", nullptr);
}

// The list is empty however many keys were asked for: three keys still give no entries, so results
// cannot be matched to keys by position.
void ConversationModule::GetConversationInfoList(const std::vector<im::ConversationKey>&, uint32_t,
                                                 ConversationListCallback callback) {
  std::move(callback).Run(0, "OK", {});
}

// The unread entries are dropped, yet the answer is success; code 0 does not mean that a count was
// stored.
void ConversationModule::ProcessGroupUnreadInfo(bool, const std::vector<GroupUnreadInfo>&, ResultCallback callback) {
  std::move(callback).Run(0, "OK");
}

void ConversationModule::ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>&, ResultCallback callback) {
  std::move(callback).Run(0, "OK");
}

// The three values after the text are an empty list, 0 and false; the code is what tells this from
// a real last page.
void ConversationModule::GetConversationList(
    const im::ConversationListFilter&,
    ModuleCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {}, {});
}

// The draft is handed over by unique_ptr and destroyed with the parameter, so the caller has lost
// it even though the call failed.
void ConversationModule::SetDraftMessage(const im::ConversationKey&, std::unique_ptr<im::DraftMessage>,
                                         ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void ConversationModule::PinConversation(const im::ConversationKey&, bool, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// No per-conversation results are made up: the failure shows in the code alone, and a loop over
// the results would see nothing wrong.
void ConversationModule::DeleteConversationList(
    const std::vector<im::ConversationKey>&, bool,
    ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// The filter handed back is a default-constructed one, not the caller's, so an answer cannot be
// paired with its request by comparing filters.
void ConversationModule::GetUnreadMessageCount(const im::ConversationListFilter&,
                                               ModuleCallback<const im::ConversationListFilter&, uint64_t> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {});
}

void ConversationModule::ClearAllUnreadMessage(bool, bool, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void ConversationModule::MarkConversation(
    const std::vector<im::ConversationKey>&, std::set<uint64_t>, bool,
    ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void ConversationModule::SetConversationCustomData(
    const std::vector<im::ConversationKey>&, const std::string&,
    ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// The group is not created, and the empty result list does not say which conversations were left
// out.
void ConversationModule::CreateConversationGroup(
    const std::string&, const std::vector<im::ConversationKey>&,
    ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// An empty list here comes with a failure code and must not be read as "no groups exist".
void ConversationModule::GetConversationGroupList(ModuleCallback<const std::vector<std::string>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void ConversationModule::DeleteConversationGroup(const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void ConversationModule::RenameConversationGroup(const std::string&, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void ConversationModule::AddConversationsToGroup(
    const std::string&, const std::vector<im::ConversationKey>&,
    ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void ConversationModule::DeleteConversationsFromGroup(
    const std::string&, const std::vector<im::ConversationKey>&,
    ModuleCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void ConversationModule::SetConversationGroupOrderData(const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// The empty string stands beside a failure code, so it is no evidence that the stored order is
// empty.
void ConversationModule::GetConversationGroupOrderData(ModuleCallback<const std::string&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}
