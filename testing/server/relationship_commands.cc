/*
 * Runs text commands that change profiles, friendships, friend notices and the friend page size
 * through the service. Each known command gets a one-line answer, either "ok" or its usage. The
 * result says whether the name was recognised, not whether the command worked: a usage error still
 * returns true, while an unknown name returns false and leaves the answer untouched.
 */
#include "testing/server/relationship_commands.h"

#include <cstdlib>

namespace nerova::testing {

bool RelationshipCommands::Handles(const LineCommand& command, std::string* answer) {
  const std::string& name = command.name();
  if (name == "set_profile") {
    const std::string user = command.Word(0);
    bool ok = !user.empty();
    const std::string nick = command.Option("nick");
    const std::string face = command.Option("face");
    const std::string allow = command.Option("allow");
    // An empty option counts as not given. The first failure skips the remaining fields, but those
    // already set stay set.
    if (ok && !nick.empty()) ok = service_->SetProfileText(user, "Tag_Profile_IM_Nick", nick);
    if (ok && !face.empty()) ok = service_->SetProfileText(user, "Tag_Profile_IM_Image", face);
    if (ok && !allow.empty()) ok = service_->SetProfileText(user, "Tag_Profile_IM_AllowType", allow);
    *answer = ok ? "set_profile ok"
                 : "error usage: set_profile <known user> [nick=<text>] [face=<text>] [allow=<allow type text>]";
  } else if (name == "make_friends") {
    const bool ok = service_->MakeFriends(command.Word(0), command.Word(1));
    *answer = ok ? "make_friends ok" : "error usage: make_friends <known user> <known user>";
  } else if (name == "friend_notices") {
    const std::string& state = command.Word(0);
    if (state != "on" && state != "off") {
      *answer = "error usage: friend_notices on|off";
    } else {
      service_->SetNoticesOn(state == "on");
      *answer = "friend_notices ok";
    }
  } else if (name == "friend_page_size") {
    const long size = std::strtol(command.Word(0).c_str(), nullptr, 10);
    // strtol gives 0 for text without leading digits, so that fails here too. Negative sizes must
    // stop before the cast, which would turn them into huge ones.
    if (size <= 0) {
      *answer = "error usage: friend_page_size <n>";
    } else {
      service_->SetPageSize(static_cast<size_t>(size));
      *answer = "friend_page_size ok";
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace nerova::testing
