// libFuzzer target for what the server does with untrusted bytes before any
// storage is touched: JSON bodies read into each of the nine request records,
// reply parsing, and the error-report framing. Built with clang
// (-fsanitize=fuzzer,address,undefined); see server/CMakeLists.txt.
//
// Input: the first byte picks the target, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reward/protocol/cg_messages.h"
#include "reward/protocol/gc_messages.h"
#include "server/report_frame.h"

namespace {

const char* const kReplyTypes[] = {"GCLogin",    "GCLookAd",    "GCCash",   "GCCashTrigger",     "GCCashRecord",
                                   "GCGoldList", "GCGoldCash",  "GCBubble", "GCTurnTableTrigger"};

void Check(bool ok) {
  if (!ok) std::abort();
}

void Request(const std::string& path, const std::string& body) {
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return;
  auto req = protocol::MakeRequest(path);
  Check(req != nullptr);
  try {
    req->ReadBody(json);
  } catch (const wire::MemberError&) {
    return;
  }
  // What was accepted must write out and read back to the same body.
  std::string written = req->BodyText();
  auto again = protocol::MakeRequest(path);
  again->ReadBody(nlohmann::json::parse(written));
  Check(again->BodyText() == written);
}

void Reply(const std::string& type, const std::string& body) {
  auto reply = protocol::MakeReply(type);
  Check(reply != nullptr);
  try {
    reply->ReadText(body);
  } catch (const nlohmann::json::exception&) {
    return;
  } catch (const wire::MemberError&) {
    return;
  }
  std::string written = reply->ToText();
  auto again = protocol::MakeReply(type);
  again->ReadText(written);
  Check(again->ToText() == written);
}

void Frame(const std::string& body) {
  auto payload = server::DecodeErrorFrame(body);
  if (payload) Check(server::EncodeErrorFrame(*payload) == body);
  std::string clean = server::CleanText(body);
  Check(server::CleanText(clean) == clean);
  Check(clean.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  unsigned pick = data[0] % 19;
  if (pick < 9) Request(protocol::kRequestPaths[pick], body);
  else if (pick < 18) Reply(kReplyTypes[pick - 9], body);
  else Frame(body);
  return 0;
}
