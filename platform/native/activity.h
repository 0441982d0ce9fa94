#pragma once
// The desktop's stand-in for the app's current activity and its application
// context: the object the native SDK layers are started with. It knows the
// app's package name and answers the activity's "GetOAID" (the desktop has
// no advertising id: "").
#include <string>

namespace engine::native {

class Activity {
 public:
  // The running app's activity (one per process).
  static Activity& current();
  // The application context; on desktop the activity itself.
  Activity& getApplicationContext() { return *this; }

  const std::string& packageName() const { return packageName_; }
  void packageName(std::string name) { packageName_ = std::move(name); }

  // The device's open advertising id; desktops have none.
  std::string GetOAID() const { return ""; }

 private:
  std::string packageName_ = "com.brickvolley.desktop";
};

}  // namespace engine::native
