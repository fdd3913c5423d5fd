/*
 * Registers commands that each translate their options into one engine request and print the
 * answer later. Four of them share Printing as their callback; push_config_get has its own because
 * its answer carries a configuration. Handlers hold copies of the printer and engine pointers, so
 * those two objects must outlive both the registered commands and any pending answers.
 */
#include "testing/client/offline_push_commands.h"

#include <cstdlib>
#include <string>

#include "core/engine/im_engine.h"

namespace nerova::testing {

namespace {

// A missing option and one that does not start with a number both give 0, so the engine cannot
// tell them from an explicit 0.
uint32_t Number(const LineCommand& command, const std::string& key) {
  return static_cast<uint32_t>(std::strtoul(command.Option(key, "0").c_str(), nullptr, 10));
}

// Captures the name by value, since the callback can run after the handler that created it has
// returned. The name ties each result line to its command when several requests are pending.
im::IMCallback Printing(EventPrinter* printer, const std::string& name) {
  return [printer, name](int32_t code, const std::string& message) {
    std::string line = "result " + name + " code=" + std::to_string(code);
    if (code != 0 && !message.empty()) {
      line += ' ';
      line += LineCommand::FormatField("message", message);
    }
    printer->Print(line);
  };
}

}  // namespace

void OfflinePushCommands::Register(TestClient* client) {
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  client->AddCommand("push_token", "push_token <token|-> [business=<n>] [brand=<n>] [type=<n>]",
                     [printer, engine](const LineCommand& c) {
                       im::OfflinePushToken token;
                       // The word "-" lets an empty token be given explicitly on the command line.
                       token.device_token = c.Word(0) == "-" ? std::string() : c.Word(0);
                       token.business_id = Number(c, "business");
                       token.device_brand = Number(c, "brand");
                       token.token_type = Number(c, "type");
                       engine->SetOfflinePushToken(token, Printing(printer, "push_token"));
                     });
  client->AddCommand("push_config_set", "push_config_set open=<n> [text=<word>]",
                     [printer, engine](const LineCommand& c) {
                       im::OfflinePushConfig config;
                       // Number returns an unsigned value, and the cast brings it to the field's
                       // signed type: open=1 stays 1.
                       config.open_offline_push = static_cast<int32_t>(Number(c, "open"));
                       config.sound_setting_1 = c.Option("text");
                       engine->SetOfflinePushConfig(config, Printing(printer, "push_config_set"));
                     });
  client->AddCommand("push_config_get", "push_config_get", [printer, engine](const LineCommand&) {
    engine->GetOfflinePushConfig([printer](int32_t code, const std::string& message, const im::OfflinePushConfig& c) {
      std::string line = "result push_config_get code=" + std::to_string(code);
      // Unlike Printing, this adds the message field on every failure, even when the text is
      // empty.
      if (code != 0) {
        line += ' ';
        line += LineCommand::FormatField("message", message);
      }
      // Printed whatever the code, so on a failure these fields show whatever configuration the
      // callback was handed.
      line += " open=" + std::to_string(c.open_offline_push) + " " + LineCommand::FormatField("text", c.sound_setting_1);
      printer->Print(line);
    });
  });
  client->AddCommand("background", "background [unread=<n>] [brand=<n>]", [printer, engine](const LineCommand& c) {
    im::EnterBackgroundParam param;
    // Leaving out unread sends a count of 0, not "unchanged".
    param.unread_message_count = Number(c, "unread");
    param.device_brand = Number(c, "brand");
    engine->DoEnterBackground(param, Printing(printer, "background"));
  });
  // Takes no unread count; the brand is the only value this handler sets.
  client->AddCommand("foreground", "foreground [brand=<n>]", [printer, engine](const LineCommand& c) {
    im::EnterForegroundParam param;
    param.device_brand = Number(c, "brand");
    engine->DoEnterForeground(param, Printing(printer, "foreground"));
  });
}

}  // namespace nerova::testing
