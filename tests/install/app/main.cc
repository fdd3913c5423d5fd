// Uses the installed interface the way an app does: only <nerova/...>
// headers and libnerova.so. Exits 0 when every check holds.
#include <nerova/V2KEVFriendshipManager.h>
#include <nerova/V2KEVGroupManager.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>
#include <nerova/V2KEVOfflinePushManager.h>
#include <nerova/V2KEVSignalingManager.h>

#include <cstdio>

namespace {

// Checks a few calls of the installed library that need no login, each failure with its own exit
// code. Calls with an empty user ID, group info or group name must report 6017 to a Recorder,
// whose code starts at 0, so a callback that never ran fails too.
class Recorder : public V2KEVCallback {
 public:
  void OnSuccess() override {}
  void OnError(int code, const V2KEVString&) override { error_code = code; }
  int error_code = 0;
};

}  // namespace

int main() {
  V2KEVManager* manager = V2KEVManager::GetInstance();
  if (manager == nullptr || manager != V2KEVManager::GetInstance()) return 1;
  Recorder recorder;
  manager->Login("", "sig", &recorder);
  // Read straight after the call, with no wait: the refusal has to arrive before Login returns.
  if (recorder.error_code != 6017) return 2;
  Recorder group_recorder;
  manager->GetGroupManager()->SetGroupInfo(V2KEVGroupInfo(), &group_recorder);
  if (group_recorder.error_code != 6017) return 5;
  V2KEVMessage message = manager->GetMessageManager()->CreateTextMessage("hello");
  // The size is tested first, so elemList[0] exists when its type is read, and the type is settled
  // before the cast below.
  if (message.elemList.Size() != 1 || message.elemList[0]->elemType != V2KEV_ELEM_TYPE_TEXT) return 3;
  if (static_cast<V2KEVTextElem*>(message.elemList[0])->text != V2KEVString("hello")) return 4;
  Recorder renamed;
  manager->GetFriendshipManager()->RenameFriendGroup("", "new", &renamed);
  if (renamed.error_code != 6017) return 6;
  if (manager->GetOfflinePushManager() == nullptr || manager->GetSignalingManager() == nullptr) return 7;
  if (V2KEVSignalingInfo().actionType != V2KEV_SIGNALING_ACTION_TYPE_INVITE) return 8;
  std::printf("install app ok, version %s\n", manager->GetVersion().CString());
  return 0;
}
