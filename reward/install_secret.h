// The installation's own secret: made once from the system's random source,
// kept in the preferences and sent with every reward request in the
// "installsecret" header, so that knowing a player's installation id is not
// enough to act as that player (the server keeps only a hash of it).
#pragma once

#include <string>

namespace InstallSecret {

inline const std::string kPrefsKey = "InstallSecret";
inline const std::string kHeader = "installsecret";

// The stored secret (32 lower-case hex digits); a missing or damaged entry
// is replaced by a new one.
std::string Get();

}  // namespace InstallSecret
