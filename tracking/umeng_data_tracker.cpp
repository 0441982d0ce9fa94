/*
 * Starts the Umeng plugin with the configuration's channel and key; without a configuration it
 * does nothing, and the parameter string is ignored.
 */
#include "tracking/umeng_data_tracker.h"

#include "config/app_config.h"
#include "platform/log.h"
#include "tracking/vendor_sdks.h"

void UmengDataTracker::init(const std::string&) {
  AppConfig* app = AppConfig::Instance();
  if (!app) return;
  UmengPlugin::init(kCurrentActivity, app->GetChannelID(), app->umengKey);
  engine::Log::Info("调用Umeng native代码");
  engine::Log::Info("UmengData Init");
}
