/*
 * Starts the tracking manager before the first scene and the trackers after it, since trackers
 * that find no manager skip registering.
 */
#include "tracking/tracking_startup.h"

#include "reward/error_report.h"
#include "tracking/adjust_data_tracker.h"
#include "tracking/data_tracking_manager.h"
#include "tracking/orvia_data_tracker.h"
#include "tracking/thinking_data_tracker.h"
#include "tracking/vendor_sdks.h"

namespace tracking {

void StartBeforeScene() { DataTrackingManager::StartUp(); }

void StartAfterScene() {
  OrviaDataTracker::StartUp();
  AdjustDataTracker::StartUp();
  ThinkingDataTracker::StartUp();
  ErrorReport::DoSomething();
}

void Stop() {
  ErrorReport::Stop();
  // Clears static state that would otherwise carry the sampling outcome into another start in the
  // same process.
  OrviaDataTracker::ResetForTests();
  TalkingData::Reset();
  AppsFlyer::Reset();
  RangersAppLog::Reset();
  TrackingIO::Reset();
  Adjust::Reset();
  ThinkingDataPlugin::Reset();
  UmengPlugin::Reset();
  AHPlugin::Reset();
}

}  // namespace tracking
