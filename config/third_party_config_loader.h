#pragma once
// An optional outside source of the configuration document. When one is
// installed and the document's enableConfigLoader is set, the loader runs
// loadConfig() to its end and then asks getConfig() for a replacement
// document; the game itself installs none.
#include <string>

#include "platform/routine.h"

class ThirdPartyConfigLoader {
 public:
  virtual ~ThirdPartyConfigLoader() = default;
  // The replacement document text.
  virtual std::string getConfig() = 0;
  // Fetches the replacement; gets the current document text and the
  // document's configLoaderTimeout (seconds), which it should honour.
  virtual engine::Routine loadConfig(std::string defaultConfig, float timeout) = 0;
};
