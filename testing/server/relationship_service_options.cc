// RelationshipService: the receive-option commands (see the header).
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/relationship_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The C2C sub-types of the notices to the user's other devices.
constexpr uint32_t kPeerOptionSubType = 98;
// Passed to TellSystem by OnSetAllOption, as the value above is by OnSetPeerOptions.
constexpr uint32_t kAllOptionSubType = 105;

// The per-peer commands' result: 1 {1 code, 2 text}.
SsoAnswer NestedOk(PbWireWriter* answer) {
  PbWireWriter result;
  result.Varint(1, 0);
  PbWireWriter out;
  out.Message(1, result);
  // Serialised fields can be joined end to end, so the caller's fields simply follow the result.
  // They must use numbers other than 1, which the result occupies.
  return SsoAnswer{0, "", out.Take() + answer->Take()};
}

// The failure travels inside the body: the SSO code stays 0 and the client finds code 1 and |text|
// in field 1.
SsoAnswer NestedError(const char* text) {
  PbWireWriter result;
  result.Varint(1, 1);
  result.Bytes(2, text);
  PbWireWriter out;
  out.Message(1, result);
  return SsoAnswer{0, "", out.Take()};
}

}  // namespace

void RelationshipService::RegisterOptionCommands() {
  Register(kGetPeerOptionsCommand, &RelationshipService::OnGetPeerOptions);
  Register(kSetPeerOptionsCommand, &RelationshipService::OnSetPeerOptions);
  Register(kSetAllOptionCommand, &RelationshipService::OnSetAllOption);
  Register(kGetAllOptionCommand, &RelationshipService::OnGetAllOption);
}

// Looks up with find, so asking about an owner or peer with no stored option adds no entry and
// yields 0, the value OnGetPeerOptions treats as unset.
uint32_t RelationshipService::PeerOption(const std::string& owner, const std::string& peer) const {
  const uint64_t tiny_owner = TinyOf(owner);
  const uint64_t tiny_peer = TinyOf(peer);
  std::lock_guard<std::mutex> lock(mu_);
  auto options = options_.find(tiny_owner);
  if (options == options_.end()) return 0;
  auto value = options->second.peers.find(tiny_peer);
  return value == options->second.peers.end() ? 0 : value->second;
}

// Changes an option without a notice, unlike OnSetPeerOptions, and without that handler's range
// check. Raising the sequence makes OnGetPeerOptions send the list again to a client that still
// holds the old number.
void RelationshipService::SetPeerOption(const std::string& owner, const std::string& peer, uint32_t value) {
  const uint64_t tiny_owner = TinyOf(owner);
  const uint64_t tiny_peer = TinyOf(peer);
  std::lock_guard<std::mutex> lock(mu_);
  Options& options = options_[tiny_owner];
  options.peers[tiny_peer] = value;
  ++options.sequence;
}

std::vector<std::string> RelationshipService::all_option_requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return all_option_requests_;
}

SsoAnswer RelationshipService::OnGetPeerOptions(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return NestedError("bad request");
  std::lock_guard<std::mutex> lock(mu_);
  const Options& options = options_[requester];
  PbWireWriter answer;
  answer.Varint(2, options.sequence);
  // Field 2 is compared with the stored sequence. On a match just the sequence goes back;
  // otherwise the whole list does, not a difference. With 3 stored, a request naming 3 gets no
  // entries and one naming 2 gets every non-zero option.
  if (body.Number(2) != options.sequence) {
    for (const auto& [peer, value] : options.peers) {
      // A peer set back to 0 stays in the map but is reported by its absence from the list.
      if (value == 0) continue;
      PbWireWriter entry;
      entry.Varint(1, peer);
      entry.Varint(2, value);
      answer.Message(3, entry);
    }
  }
  return NestedOk(&answer);
}

SsoAnswer RelationshipService::OnSetPeerOptions(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return NestedError("bad request");
  const uint64_t value = body.Number(3);
  // Checked while still 64 bits wide: 4294967296 is refused here, but after the cast to uint32_t
  // it would pass as 0. A refusal leaves the options and the sequence as they were.
  if (value > 2) return NestedError("invalid option");
  {
    std::lock_guard<std::mutex> lock(mu_);
    Options& options = options_[requester];
    for (uint64_t peer : body.Numbers(2)) options.peers[peer] = static_cast<uint32_t>(value);
    // One step per request, however many peers it names.
    ++options.sequence;
  }
  // Runs after mu_ is released, with the new values already stored, so a client that reacts to the
  // notice by asking again reads the changed options.
  TellSystem(kPeerOptionSubType, requester, requester,
             PeerOptionContent(body.Numbers(2), static_cast<uint32_t>(value)), request.connection_id);
  PbWireWriter answer;
  return NestedOk(&answer);
}

SsoAnswer RelationshipService::OnSetAllOption(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  PbWireWriter answer;
  if (!body.Parse(request.body) || requester == 0) {
    answer.Varint(1, 1);
    answer.Bytes(2, "bad request");
    return SsoAnswer{0, "", answer.Take()};
  }
  std::string content;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The body is kept as received, so all_option_requests also shows fields that are not decoded
    // here.
    all_option_requests_.push_back(request.body);
    Options& options = options_[requester];
    options.start = static_cast<uint32_t>(body.Number(1));
    options.end = static_cast<uint32_t>(body.Number(2));
    options.repeated = static_cast<uint32_t>(body.Number(3));
    options.all_value = static_cast<uint32_t>(body.Number(4));
    // Built inside the lock, so the notice carries this request's values even if another request
    // changes them right afterwards. The sequence is not raised, since it belongs to the per-peer
    // list.
    content = AllOptionContent(options.start, options.end, options.repeated, options.all_value);
  }
  TellSystem(kAllOptionSubType, requester, requester, content, request.connection_id);
  answer.Varint(1, 0);
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer RelationshipService::OnGetAllOption(const SsoRequest& request) {
  const uint64_t requester = RequesterOf(request);
  PbWireWriter answer;
  if (requester == 0) {
    answer.Varint(1, 1);
    answer.Bytes(2, "bad request");
    return SsoAnswer{0, "", answer.Take()};
  }
  std::lock_guard<std::mutex> lock(mu_);
  const Options& options = options_[requester];
  // The result is a plain field 1 here, not the nested message of the per-peer commands. Field 2
  // is left to the error text, so the settings start at 3.
  answer.Varint(1, 0);
  answer.Varint(3, options.start);
  answer.Varint(4, options.end);
  answer.Varint(5, options.repeated);
  answer.Varint(6, options.all_value);
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
