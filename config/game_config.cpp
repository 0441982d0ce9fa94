#include "config/game_config.h"

namespace {

// Splits at every comma as written: no trimming, empty pieces kept, so a
// misplaced comma shows up as an empty id instead of silently vanishing.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    if (comma == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

std::vector<std::string> AdConfig::getInterstitialIDs() const { return SplitAtCommas(interstitialID); }

std::vector<std::string> AdConfig::getRewardIDs() const { return SplitAtCommas(rewardID); }
