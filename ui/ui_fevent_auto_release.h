#pragma once
// Parks subscription tokens on a component and releases them all when its
// object is destroyed, so a window never outlives its own handlers. It is a
// template controller so that window controllers (which need both) can bind
// their template fields through one component base.
#include <memory>
#include <vector>

#include "platform/scene.h"
#include "platform/templates.h"
#include "ui/fevent.h"

namespace orvia::uiframework {

class UIFEventAutoRelease : public engine::TemplateController {
 public:
  void AutoRelease(std::shared_ptr<IRelease> token) { releaseIDList.push_back(std::move(token)); }

  // Releases every token in the order collected; the list is kept (releasing
  // again is harmless).
  void RemoveAllListener();

  // Subclasses overriding OnDestroy must call this one.
  void OnDestroy() override { RemoveAllListener(); }

  std::vector<std::shared_ptr<IRelease>> releaseIDList;
};

}  // namespace orvia::uiframework
