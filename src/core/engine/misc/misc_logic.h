// MiscLogic: relays the app's custom data to the server-side services of
// the real-time audio/video rooms over the long connection and hands the raw
// answer body back. The data is either an envelope, a JSON object of exactly
// two string members "service_command" and "request_content" (the command
// and the body to send), or anything else, sent whole under the room
// service's default command "doru_room_svr.*". An envelope may name only the
// built-in commands ("doru_room_svr.*", "vorsel_records_svr.*", compared
// byte for byte) or one listed in the server configuration value
// "halvo_valid_command_list" (a JSON array of strings).
//
// Keeps no state between calls. Logic thread only; answers are bound to a
// weak reference (dropped unanswered once the component is gone). Built by
// the engine's module factory and owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MISC_MISC_LOGIC_H_
#define NEROVA_CORE_ENGINE_MISC_MISC_LOGIC_H_

#include <string>

#include "core/engine/module/misc_module.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/weak_ptr.h"

class MiscLogic : public MiscModule {
 public:
  static constexpr char kDefaultCommand[] = "doru_room_svr.*";
  static constexpr char kRecordsCommand[] = "vorsel_records_svr.*";
  static constexpr char kCommandListKey[] = "halvo_valid_command_list";

  MiscLogic();
  ~MiscLogic() override;
  MiscLogic(const MiscLogic&) = delete;
  MiscLogic& operator=(const MiscLogic&) = delete;

  // Answers once: 6017 for an envelope with an empty command or content or
  // a command not allowed; the transport's or server's code and text; or
  // (0, "", the answer body byte for byte).
  void SendHalvoCustomData(const std::string& data, ModuleCallback<const std::string&> callback) override;

 private:
  // Whether |command| is built in or on the server's list.
  static bool IsAllowedCommand(const std::string& command);
  void HandleSendHalvoCustomDataResponse(ModuleCallback<const std::string&> callback, int32_t code,
                                         const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  base::WeakPtrFactory<MiscLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_MISC_MISC_LOGIC_H_
