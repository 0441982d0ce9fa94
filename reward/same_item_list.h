#pragma once
// A recycling list for long lists of same-sized entries laid out in rows of
// a fixed number of entries. Only the rows in view (plus one) have item
// objects; items scrolled out go back to a shared pool and are re-bound to
// the entries scrolling in, so a 1,240-level map costs about one screen of
// objects. The scroll area itself (drag, inertia, clamping) is the toolkit's
// ScrollRect; this only follows its content box.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

// One entry of the list.
class ListData {
 public:
  ListData(std::string loadPath, float length) : length_(length), loadPath_(std::move(loadPath)) {}
  ListData(std::string loadPath, float length, float otherLength)
      : otherLength(otherLength), length_(length), loadPath_(std::move(loadPath)) {}

  float length() const { return length_; }              // size along the scroll direction
  const std::string& loadPath() const { return loadPath_; }  // item template, e.g. "Prefabs/LevelChoseListItem"
  int index = 0;           // position in the list, set when added
  float otherLength = 0;   // size across the scroll direction

 private:
  float length_;
  std::string loadPath_;
};

// The list-item contract; implemented by engine components on the item
// template's root object.
class IListItem {
 public:
  virtual ~IListItem() = default;
  virtual engine::GameObject* ItemObject() const = 0;
  virtual void listData(std::shared_ptr<ListData> data) = 0;
  virtual const std::shared_ptr<ListData>& listData() const = 0;
  virtual void isInPool(bool on) = 0;
  virtual bool isInPool() const = 0;
  // Fills the item's widgets from its entry.
  virtual void BlindUI() = 0;
};

// The state every item keeps for the list; items derive from it to get the
// contract's plain accessors.
class ListItemBase : public IListItem {
 public:
  void listData(std::shared_ptr<ListData> data) override { _listData = std::move(data); }
  const std::shared_ptr<ListData>& listData() const override { return _listData; }
  void isInPool(bool on) override { _isInPool = on; }
  bool isInPool() const override { return _isInPool; }

 protected:
  std::shared_ptr<ListData> _listData;
  bool _isInPool = false;
};

// A shown or pooled item, read as null once its object has been destroyed
// (a window closed with items still under its content).
struct ListItemHandle {
  engine::Ref<engine::Component> component;
  IListItem* item = nullptr;
  std::string path;  // the template it was made from
  IListItem* get() const { return component ? item : nullptr; }
};

// Every item ever made, shared by all lists; recycled items wait, hidden,
// under a root that survives scene changes.
class ListPool {
 public:
  static ListPool& Instance();

  // The last pooled item made from `path`, or a new one; null when the
  // template is missing or has no list-item component.
  IListItem* GetItemByType(const std::string& path);
  void RecycleItem(IListItem* item);
  IListItem* CreateItem(const std::string& path);

  engine::GameObject* pool();  // the hidden root "Pool" (re-made if destroyed)
  std::vector<ListItemHandle> listPool;  // creation order
  // How many items are alive (the pool's cost).
  int LiveItemCount();

 private:
  void Prune();
  engine::Ref<engine::GameObject> pool_;
};

class SameItemListManager {
 public:
  SameItemListManager();
  ~SameItemListManager();
  SameItemListManager(const SameItemListManager&) = delete;
  SameItemListManager& operator=(const SameItemListManager&) = delete;

  void InitData(engine::ScrollRect* scroll, bool rewind);
  void AddListItem(std::shared_ptr<ListData> data);
  void InitList();
  void JumpOneColumn(int index);
  void RenderListData();
  void ClearList();
  void ClearData();
  void ClearContent();

  void CalculateContentSize();
  void RenderList();
  int GetListLastIndex() const;
  void ClearPartList(int start, int over);
  void CheckIsOutBounds();
  void SetBoxAnchors(engine::RectTransform* box) const;

  // Renders again when the scroll area's length has changed since the last
  // render (a layout pass after opening); cheap enough to call every frame.
  void RefreshViewSize();

  // The shown item holding entry `index`, or null.
  IListItem* ShownItem(int index) const;

  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::RectTransform> rectTransform;
  engine::Ref<engine::RectTransform> scrollContent;
  std::vector<std::shared_ptr<ListData>> listDatas;
  std::vector<ListItemHandle> listItems;
  int currFirstItemIndex = 0;
  float currListOffset = 0;
  int sameItemCount = 1;
  float sameItemDis = 0;
  bool isHorizontal = false;
  bool isRewind = false;

 private:
  float RowLength() const { return listDatas.empty() ? 0.0f : listDatas.front()->length(); }
  float ViewLength() const;
  float renderedViewLength_ = 0;
  int listenerId_ = 0;
  // Delayed calls check it so a list destroyed before they fire is left alone.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
