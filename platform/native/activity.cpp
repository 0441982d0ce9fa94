/*
 * Holds the process's one Activity, built on the first current() call.
 */
#include "platform/native/activity.h"

namespace engine::native {

Activity& Activity::current() {
  static Activity activity;
  return activity;
}

}  // namespace engine::native
