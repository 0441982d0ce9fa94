#include "ui/ui_fevent_auto_release.h"

namespace orvia::uiframework {

void UIFEventAutoRelease::RemoveAllListener() {
  // By index: any IRelease may run code that parks another token here.
  for (size_t i = 0; i < releaseIDList.size(); ++i) {
    std::shared_ptr<IRelease> token = releaseIDList[i];
    if (token) token->Release();
  }
}

}  // namespace orvia::uiframework
