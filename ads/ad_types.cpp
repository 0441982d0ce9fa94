/*
 * Logs an ad event first and then passes it to the subscribers of the matching callback list, so
 * the event is in the log even when a subscriber throws. Invoke catches what a subscriber throws
 * and reports it through LogCallbackError, which is defined here so that the template in the
 * header needs no logging include. The success flag that Invoke returns is dropped.
 */
#include "ads/ad_types.h"

#include "platform/log.h"

namespace ads_detail {
void LogCallbackError(const std::string& where, const std::string& what) {
  engine::Log::Error(where + " failed: " + what);
}
}  // namespace ads_detail

namespace {
// "{0}" is the operation's name, "{1}" the code id, "{2}" the message.
std::string Format(std::string text, const std::string& op, const std::string& codeID,
                   const std::string& message = "") {
  // Marks are filled in order, and just the first occurrence of each: "{0} codeID:{1}" with
  // "onSuccess" and "a1" becomes "onSuccess codeID:a1". A mark the text lacks is skipped, which is
  // why message may be left out.
  const std::pair<const char*, const std::string*> marks[] = {{"{0}", &op}, {"{1}", &codeID}, {"{2}", &message}};
  // The 3 passed to replace is the length of a mark such as "{0}"; a longer mark would need
  // another count.
  for (auto& [mark, value] : marks)
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, *value);
  return text;
}
}  // namespace

void AdShowListener::onAdClicked(const std::string& codeID) {
  engine::Log::Info(Format("AdShowListener onAdClicked {0} codeID:{1}", "onAdClicked", codeID));
  onAdClickedListener.Invoke("AdShowListener onAdClicked", codeID);
}

void AdShowListener::onAdShow(const std::string& codeID) {
  engine::Log::Info(Format("AdShowListener onAdShow {0} codeID:{1}", "onAdShow", codeID));
  onAdShowListener.Invoke("AdShowListener onAdShow", codeID);
}

void AdShowListener::onDissmiss(const std::string& codeID) {
  engine::Log::Info(Format("AdShowListener onDissmiss {0} codeID:{1}", "onDissmiss", codeID));
  onDissmissListener.Invoke("AdShowListener onDissmiss", codeID);
}

void AdShowListener::onError(const std::string& codeID, const std::string& message) {
  engine::Log::Info(Format("AdShowListener onError {0} codeID:{1}, message:{2}", "onError", codeID, message));
  onErrorListener.Invoke("AdShowListener onError", codeID, message);
}

void AdShowListener::onComplete(const std::string& codeID) {
  engine::Log::Info(Format("AdShowListener onComplete {0} codeID:{1}", "onComplete", codeID));
  onCompleteListener.Invoke("AdShowListener onComplete", codeID);
}

void AdShowListener::onClose(const std::string& codeID, const std::optional<AdInfo>& info) {
  engine::Log::Info(Format("AdShowListener onClose {0} codeID:{1}", "onClose", codeID));
  // Without revenue data the two price lines are left out, but subscribers still get the call and
  // must test the optional themselves.
  if (info) {
    engine::Log::Info("price +++" + std::to_string(info->price));
    engine::Log::Info("ad_source_id +++" + info->ad_source_id);
  }
  onCloseListener.Invoke("AdShowListener onClose", codeID, info);
}

void AdLoadListener::onSuccess(const std::string& codeID) {
  engine::Log::Info(Format("AdLoadListener {0} codeID:{1}", "onSuccess", codeID));
  onSuccessListener.Invoke("AdLoadListener onSuccess", codeID);
}

void AdLoadListener::onError(const std::string& codeID, const std::string& message) {
  engine::Log::Info("AdLoadListener onError %s codeID:%s, message:%s");
  engine::Log::Info("AdLoadListener onError codeID:" + codeID + ", message:" + message);
  onErrorListener.Invoke("AdLoadListener onError", codeID, message);
}
