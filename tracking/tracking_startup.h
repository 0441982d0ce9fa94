#pragma once
// App start of the analytics side, in the order the app runs it: the
// tracking manager before the first scene is loaded, then (right after it
// has loaded) the trackers and the error reporter. Stop() undoes what the
// start left process-wide (the log listener, the vendors' started state).
namespace tracking {

void StartBeforeScene();
void StartAfterScene();
void Stop();

}  // namespace tracking
