// nerova-faultrelay: the fault relay (fault_relay.h) as a program of its
// own, between clients and a test service on this machine. See --help.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "testing/fault_relay/fault_relay.h"

namespace {

using nerova::testing::FaultRelay;

// The text is kept by hand, apart from the parsing. A new fault key needs an entry in one of
// SetFault's tables, a new command a branch in Answer, and each a line here.
constexpr char kHelp[] = R"(usage: nerova-faultrelay --target-port PORT [options]

Relays TCP connections from 127.0.0.1:<listen port> to the test service on
127.0.0.1:PORT, frame by frame (a frame starts with a big-endian u32 that
counts the whole frame), and damages frames on purpose when told to.

Options:
  --target-port PORT   the test service's SSO port (required; loopback only)
  --listen-port PORT   where clients connect (default: a free port)
  --seed N             the seed of the fault generator (default:
                       NEROVA_FAULT_SEED, else random); printed at start
  --delay-ms MS        a constant delay each way: every byte is sent on no
                       earlier than MS milliseconds after it was read, so a
                       round trip through the relay takes at least 2*MS on
                       top of the loopback time (e.g. --delay-ms 12 for a
                       link of about 25 ms). It applies to every byte,
                       whatever the faults, and stays on after "heal".
  --rate-to-server N   throttle the direction to N bytes per second, in
  --rate-to-client N   slices of a tenth of a second (default: no limit);
                       stays on after "heal"
  --direction D        to_server, to_client or both (default): where the
                       faults below apply
  --duplicate P  --reorder P  --garbage P  --bit-flip P  --length-flip P
  --cut P  --stall P   per-frame chances (0..1) of each fault
  --stall-ms MS        how long a stall lasts (default 1000)
  --flip-in-last N     bit flips fall within a frame's last N bytes only
  --limit N            no more faults once N were made (0: no limit)
  --help               this text

Once started it prints "listening port=<port> seed=<seed>" and reads
commands on its standard input, one per line, each answered by a line:
  faults key=value ...  replace the fault plan (keys as the options above,
                        without "--": duplicate, reorder, garbage, bit-flip,
                        length-flip, cut, stall, stall-ms, flip-in-last,
                        limit, direction)
  heal                  every fault off, stalls and held frames released
  stall D on|off        stop or resume the direction D
  cut                   close every open connection now
  corrupt_length D N    the next frame in direction D says length N
  rate D N              throttle direction D to N bytes per second (0: no
                        limit)
  stats                 what the relay did so far
  quit                  end (so does the end of the input)
)";

// Matches the exact lower-case words and leaves |*out| as it was on failure, so a refused
// direction can't alter a plan halfway.
bool ParseDirection(const std::string& text, FaultRelay::Direction* out) {
  if (text == "to_server") {
    *out = FaultRelay::Direction::kToServer;
  } else if (text == "to_client") {
    *out = FaultRelay::Direction::kToClient;
  } else if (text == "both") {
    *out = FaultRelay::Direction::kBoth;
  } else {
    return false;
  }
  return true;
}

// Accepts a non-negative number only when it takes up the whole text: "12x" stops at the x and
// fails. |*out| is written even on failure, so look at the result first. "inf" passes here, which
// is why callers set their own upper bound, while "nan" fails the comparison with 0.
bool ParseNumber(const std::string& text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  // strtod stops at once on an empty text, where *end is already the terminator, so without the
  // empty() test a missing word would count as 0.
  return !text.empty() && end != nullptr && *end == '\0' && *out >= 0;
}

// Sets one fault key of |plan|; false for an unknown key or a bad value.
bool SetFault(FaultRelay::FaultPlan* plan, const std::string& key, const std::string& value) {
  // The one key whose value is a word, so it has to be handled before ParseNumber would refuse it.
  if (key == "direction") return ParseDirection(value, &plan->direction);
  double number = 0;
  if (!ParseNumber(value, &number)) return false;
  // Whole-number keys are looked up before the chances, since the limit of 1 below would refuse a
  // value such as stall-ms=1000.
  const std::map<std::string, uint32_t FaultRelay::FaultPlan::*> counts = {
      {"stall-ms", &FaultRelay::FaultPlan::stall_ms},
      {"flip-in-last", &FaultRelay::FaultPlan::flip_in_last_bytes},
      {"limit", &FaultRelay::FaultPlan::limit}};
  if (auto count = counts.find(key); count != counts.end()) {
    // Checked before the cast, because converting a double that doesn't fit in 32 bits is
    // undefined. A fraction is dropped: 2.7 is stored as 2.
    if (number > 0xffffffffu) return false;
    plan->*(count->second) = static_cast<uint32_t>(number);
    return true;
  }
  const std::map<std::string, double FaultRelay::FaultPlan::*> chances = {
      {"duplicate", &FaultRelay::FaultPlan::duplicate}, {"reorder", &FaultRelay::FaultPlan::reorder},
      {"garbage", &FaultRelay::FaultPlan::garbage},     {"bit-flip", &FaultRelay::FaultPlan::bit_flip},
      {"length-flip", &FaultRelay::FaultPlan::length_flip}, {"cut", &FaultRelay::FaultPlan::cut},
      {"stall", &FaultRelay::FaultPlan::stall}};
  auto found = chances.find(key);
  if (found == chances.end() || number > 1) return false;
  plan->*(found->second) = number;
  return true;
}

// Refuses 0, which lets main read a target port of 0 as "not given"; a free listen port is had by
// leaving the option out.
bool ParsePort(const std::string& text, uint16_t* out) {
  double number = 0;
  if (!ParseNumber(text, &number) || number < 1 || number > 65535) return false;
  *out = static_cast<uint16_t>(number);
  return true;
}

// Runs one command line and returns the single line that answers it, starting with "ok" or
// "error". Words are split on white space and those beyond what a command needs are ignored.
// |*quit| is only ever set to true, so the caller has to start it as false.
std::string Answer(FaultRelay* relay, const std::string& line, bool* quit) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "quit") {
    *quit = true;
    return "ok quit";
  }
  if (command == "heal") {
    relay->Heal();
    return "ok heal";
  }
  if (command == "cut") {
    relay->CutAll();
    return "ok cut";
  }
  FaultRelay::Direction direction = FaultRelay::Direction::kBoth;
  if (command == "faults") {
    // Starts from the defaults, not from the plan in force: after "faults duplicate=1", the line
    // "faults cut=0.1" leaves duplicate at 0. A bare "faults" therefore sets every chance to 0.
    FaultRelay::FaultPlan plan;
    std::string item;
    while (words >> item) {
      const size_t equals = item.find('=');
      if (equals == std::string::npos || !SetFault(&plan, item.substr(0, equals), item.substr(equals + 1))) {
        // Returns before SetFaults, so one bad item drops the whole line and the running plan
        // stays as it was.
        return "error bad fault " + item;
      }
    }
    relay->SetFaults(plan);
    return "ok faults";
  }
  if (command == "stall") {
    std::string which, state;
    words >> which >> state;
    // Missing words leave these strings empty, which matches no direction and no state, so a short
    // line ends here too.
    if (!ParseDirection(which, &direction) || (state != "on" && state != "off")) return "error usage: stall D on|off";
    relay->Stall(direction, state == "on");
    return "ok stall";
  }
  if (command == "corrupt_length") {
    std::string which;
    double length = 0;
    std::string length_text;
    words >> which >> length_text;
    // Only the 32-bit range is checked. Lengths that can't be a real frame, such as 0 or
    // 4294967295, are let through because announcing them is the point of the command.
    if (!ParseDirection(which, &direction) || !ParseNumber(length_text, &length) || length > 0xffffffffu) {
      return "error usage: corrupt_length D N";
    }
    relay->CorruptNextLength(direction, static_cast<uint32_t>(length));
    return "ok corrupt_length";
  }
  if (command == "rate") {
    std::string which;
    std::string rate_text;
    double rate = 0;
    words >> which >> rate_text;
    if (!ParseDirection(which, &direction) || !ParseNumber(rate_text, &rate) || rate > 0xffffffffu) {
      return "error usage: rate D N";
    }
    relay->SetRate(direction, static_cast<uint32_t>(rate));
    return "ok rate";
  }
  if (command == "stats") {
    // One copy serves the whole line, so its counters are not read at different moments.
    const FaultRelay::Stats s = relay->stats();
    std::ostringstream out;
    out << "ok stats connections=" << s.connections << " frames=" << s.frames << " duplicated=" << s.duplicated
        << " reordered=" << s.reordered << " garbage=" << s.garbage << " bit_flips=" << s.bit_flips
        << " length_flips=" << s.length_flips << " cuts=" << s.cuts << " stalls=" << s.stalls;
    return out.str();
  }
  return "error unknown command " + command;
}

}  // namespace

// Exit status 2 means bad arguments, 1 that the listening socket could not be opened, and 0 a
// normal end or --help.
int main(int argc, char** argv) {
  FaultRelay::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the check for a following value, as it is the one option that takes none.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::fprintf(stderr, "bad argument %s (see --help)\n", arg.c_str());
      return 2;
    }
    const std::string key = arg.substr(2);
    const std::string value = argv[++i];
    double number = 0;
    bool ok = true;
    if (key == "target-port") {
      ok = ParsePort(value, &options.target_port);
    } else if (key == "listen-port") {
      ok = ParsePort(value, &options.listen_port);
    } else if (key == "seed") {
      char* end = nullptr;
      // Parsed as an integer rather than with ParseNumber: a double is exact only up to 2^53, so
      // 9007199254740993 would become 9007199254740992 and the run would not repeat.
      options.seed = std::strtoull(value.c_str(), &end, 10);
      ok = !value.empty() && *end == '\0';
    } else if (key == "delay-ms") {
      ok = ParseNumber(value, &number) && number <= 60000;
      options.delay_ms = static_cast<uint32_t>(number);
    } else if (key == "rate-to-server" || key == "rate-to-client") {
      ok = ParseNumber(value, &number) && number <= 0xffffffffu;
      (key == "rate-to-server" ? options.rate_to_server : options.rate_to_client) = static_cast<uint32_t>(number);
    } else {
      // The remaining options share their keys with the "faults" command. An unknown option also
      // fails here, and is reported as a bad value.
      ok = SetFault(&options.faults, key, value);
    }
    if (!ok) {
      std::fprintf(stderr, "bad value for %s: %s (see --help)\n", arg.c_str(), value.c_str());
      return 2;
    }
  }
  if (options.target_port == 0) {
    std::fprintf(stderr, "--target-port is required (see --help)\n");
    return 2;
  }
  FaultRelay relay(options);
  if (!relay.ok()) {
    std::fprintf(stderr, "cannot listen: %s\n", relay.error().c_str());
    return 1;
  }
  // The line gives the port really bound, which a caller can't know beforehand when none was asked
  // for. std::endl flushes it, so a parent process reading through a pipe gets it before sending
  // commands.
  std::cout << "listening port=" << relay.port() << " seed=" << relay.seed() << std::endl;
  std::string line;
  bool quit = false;
  // |quit| is tested first, so no further line is waited for after "quit". On leaving main, the
  // relay's destructor closes the connections and stops its thread.
  while (!quit && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::cout << Answer(&relay, line, &quit) << std::endl;
  }
  return 0;
}
