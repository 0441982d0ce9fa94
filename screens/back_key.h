#pragma once
// The desktop's Escape key, as a phone's back button: it closes the top
// window through that window's own close button, and in play (the HUD on
// top) it pauses through the HUD's pause button. Going through the buttons
// keeps each window's own close rules, sounds and flow; a window without a
// close button (the end windows, the level selection) ignores the key.
namespace back_key {

// Routes Escape from the event system to Press(); Uninstall() stops it.
void Install();
void Uninstall();

// What Escape does now; false when nothing took it.
bool Press();

}  // namespace back_key
