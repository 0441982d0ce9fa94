/*
 * Maps adapter class names to factories, so that an ad source named in the config can be turned
 * into an initialised adapter. CreateSourceAdapter derives the class name from the source's adID,
 * looks up its maker and runs init on the new object before handing it out.
 */
#include "ads/ad_adapter.h"
#include "ads/max_ad_adapter.h"
#include "ads/strategies.h"
#include "platform/log.h"
#include "reward/game_utils.h"

std::map<std::string, AdAdapterRegistry::Maker>& AdAdapterRegistry::Makers() {
  // Built on first use, so Register also works from another file's static initialisers, whatever
  // order they run in.
  static std::map<std::string, Maker> makers = [] {
    std::map<std::string, Maker> m;
    m["MaxAdAdapter"] = [] { return std::make_shared<MaxAdAdapter>(); };
    m["DebugAdAdapter"] = [] { return std::make_shared<DebugAdAdapter>(); };
    m["CompositeAdAdapter"] = [] { return std::make_shared<CompositeAdAdapter>(); };
    m["PercentAdAdapter"] = [] { return std::make_shared<PercentAdAdapter>(); };
    m["PercentEachAdAdapter"] = [] { return std::make_shared<PercentEachAdAdapter>(); };
    m["QueueAdAdapter"] = [] { return std::make_shared<QueueAdAdapter>(); };
    return m;
  }();
  return makers;
}

// A name already present gets the new maker, built-in ones included.
void AdAdapterRegistry::Register(const std::string& className, Maker maker) { Makers()[className] = std::move(maker); }

std::shared_ptr<IAdAdapter> AdAdapterRegistry::Create(const std::string& className) {
  // The lookup is exact, case included; an unknown name gives null.
  auto it = Makers().find(className);
  return it == Makers().end() ? nullptr : it->second();
}

std::string AdAdapterRegistry::ClassNameFor(const std::string& adID) { return GameUtils::Capitialize(adID) + "AdAdapter"; }

std::shared_ptr<IAdAdapter> AdAdapterRegistry::CreateSourceAdapter(const AdConfig& config) {
  const std::string adID = config.adID.value_or("");
  auto adapter = Create(ClassNameFor(adID));
  if (!adapter) {
    engine::Log::Error("AdAdapter is Null![adID=" + adID + "]");
    return nullptr;
  }
  adapter->init(config.appID, config.appKey, config);
  return adapter;
}
