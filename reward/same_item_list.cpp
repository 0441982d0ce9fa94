/*
 * Shows a long list with few objects: entries in or near the view have an item, and items that
 * leave it return to a shared pool. Call InitData first, then AddListItem for each entry, then
 * InitList, which sizes the content and renders. Each scroll event then goes through
 * CheckIsOutBounds, which renders again when the first visible row changes. The first index and
 * its offset describe the same row and must change together. To refill a list, use ClearList,
 * ClearData and ClearContent before adding entries, as each resets a different part of the state.
 */
#include "reward/same_item_list.h"

#include <algorithm>
#include <cstdio>

#include "platform/log.h"
#include "platform/templates.h"
#include "platform/tween.h"

// ---- ListPool ---------------------------------------------------------------

ListPool& ListPool::Instance() {
  static ListPool instance;
  return instance;
}

engine::GameObject* ListPool::pool() {
  // The root is inactive, so parked items stay hidden, and it is created again if it has been
  // destroyed.
  if (!pool_) {
    engine::GameObject* root = engine::GameObject::Create("Pool");
    root->persistent(true);
    root->SetActive(false);
    pool_ = root;
  }
  return pool_.get();
}

void ListPool::Prune() {
  std::erase_if(listPool, [](const ListItemHandle& h) { return h.get() == nullptr; });
}

int ListPool::LiveItemCount() {
  Prune();
  return static_cast<int>(listPool.size());
}

// The list holds items in use as well as parked ones; isInPool tells them apart, and the path must
// match because each template has its own layout.
IListItem* ListPool::GetItemByType(const std::string& path) {
  Prune();
  IListItem* found = nullptr;
  for (auto it = listPool.rbegin(); it != listPool.rend(); ++it) {
    IListItem* item = it->get();
    if (item && item->isInPool() && it->path == path) {
      found = item;
      break;
    }
  }
  if (!found) found = CreateItem(path);
  if (!found) return nullptr;
  found->isInPool(false);
  found->ItemObject()->SetActive(true);
  return found;
}

IListItem* ListPool::CreateItem(const std::string& path) {
  // Templates caches the parsed file, so each path is read once.
  engine::GameObject* go = engine::Templates::Instantiate(path, pool());
  if (!go) {
    engine::Log::Error("ListPool: no item template " + path);
    return nullptr;
  }
  IListItem* item = nullptr;
  engine::Component* component = nullptr;
  // The first component that implements IListItem represents the object.
  for (const auto& c : go->components()) {
    if (auto* li = dynamic_cast<IListItem*>(c.get())) {
      item = li;
      component = c.get();
      break;
    }
  }
  if (!item) {
    engine::Log::Error("ListPool: template " + path + " has no list item component");
    engine::Destroy(go);
    return nullptr;
  }
  listPool.push_back({component, item, path});
  item->isInPool(true);
  go->SetActive(false);
  return item;
}

// The item keeps its entry in listPool; the flag alone makes it available again.
void ListPool::RecycleItem(IListItem* item) {
  if (!item) return;
  item->isInPool(true);
  engine::GameObject* go = item->ItemObject();
  go->SetActive(false);
  go->SetParent(pool(), false);
}

// ---- SameItemListManager ----------------------------------------------------

SameItemListManager::SameItemListManager() = default;

SameItemListManager::~SameItemListManager() {
  // The listener captures this manager, so it must not outlive it.
  if (engine::ScrollRect* s = scrollRect.get(); s && listenerId_) s->onValueChanged.RemoveListener(listenerId_);
}

void SameItemListManager::InitData(engine::ScrollRect* scroll, bool rewind) {
  // The old listener goes first, otherwise the previous scroll view would keep driving this list.
  // Shown items are merely forgotten here; ClearList is what returns them to the pool.
  if (engine::ScrollRect* old = scrollRect.get(); old && listenerId_) old->onValueChanged.RemoveListener(listenerId_);
  listenerId_ = 0;
  scrollRect = scroll;
  isRewind = rewind;
  listDatas.clear();
  listItems.clear();
  if (!scroll) return;
  rectTransform = scroll->gameObject()->GetComponent<engine::RectTransform>();
  scrollContent = scroll->content;
  isHorizontal = scroll->horizontal;
  if (scrollContent) SetBoxAnchors(scrollContent.get());
  listenerId_ = scroll->onValueChanged.AddListener([this](engine::Vec2) { CheckIsOutBounds(); });
}

void SameItemListManager::SetBoxAnchors(engine::RectTransform* box) const {
  // A normal vertical list hangs from the top left and grows downwards; the others start at the
  // bottom left.
  engine::Vec2 corner = (!isHorizontal && !isRewind) ? engine::Vec2{0, 1} : engine::Vec2{0, 0};
  box->pivot(corner);
  box->SetAnchors(corner, corner);
}

void SameItemListManager::AddListItem(std::shared_ptr<ListData> data) {
  if (!data) return;
  // The index equals the position in listDatas; ShownItem and ClearPartList rely on that.
  data->index = static_cast<int>(listDatas.size());
  listDatas.push_back(std::move(data));
}

void SameItemListManager::InitList() {
  CalculateContentSize();
  RenderList();
}

void SameItemListManager::CalculateContentSize() {
  engine::RectTransform* content = scrollContent.get();
  if (!content) return;
  int k = std::max(1, sameItemCount);
  int n = static_cast<int>(listDatas.size());
  // Rounds up so a partial last row gets space: 7 entries in 3 columns make (7 + 2) / 3 = 3 rows.
  int rows = (n + k - 1) / k;
  float extent = RowLength() * static_cast<float>(rows);
  content->sizeDelta(isHorizontal ? engine::Vec2{extent, 0} : engine::Vec2{0, extent});
  // Row offsets are measured in the content box from its start, so the
  // first row sits at the content's start.
  currListOffset = RowLength() * static_cast<float>(currFirstItemIndex / k);
}

float SameItemListManager::ViewLength() const {
  engine::RectTransform* view = rectTransform.get();
  return view ? (isHorizontal ? view->size().x : view->size().y) : 0.0f;
}

void SameItemListManager::RefreshViewSize() {
  // Renders again only if the view's length differs from the one used by the last render.
  if (ViewLength() != renderedViewLength_) RenderList();
}

int SameItemListManager::GetListLastIndex() const {
  int n = static_cast<int>(listDatas.size());
  if (n == 0) return -1;
  float viewLength = ViewLength();
  int k = std::max(1, sameItemCount);
  float L = RowLength();
  // One entry length is added to the view because the first row may be partly scrolled out. With a
  // view of 500, rows and entries of 200 and one column, the target is 700, so four rows are
  // counted and the last index from 0 is 3.
  float target = viewLength + listDatas[std::min(currFirstItemIndex, n - 1)]->length();
  int next = currFirstItemIndex;  // first entry of the row after the counted ones
  float sum = 0;
  do {
    sum += L;
    next += k;
  } while (L > 0 && sum < target && next < n);
  return std::min(next - 1, n - 1);
}

IListItem* SameItemListManager::ShownItem(int index) const {
  for (const auto& h : listItems)
    if (IListItem* item = h.get(); item && item->listData() && item->listData()->index == index) return item;
  return nullptr;
}

void SameItemListManager::ClearPartList(int start, int over) {
  // Runs backwards so that erasing does not shift the elements still to be visited.
  for (int i = static_cast<int>(listItems.size()) - 1; i >= 0; --i) {
    IListItem* item = listItems[i].get();
    if (!item) {
      listItems.erase(listItems.begin() + i);
      continue;
    }
    // An item without data gets -1, which lies below any start index, and is recycled.
    int index = item->listData() ? item->listData()->index : -1;
    if (index < start || index > over) {
      ListPool::Instance().RecycleItem(item);
      listItems.erase(listItems.begin() + i);
    }
  }
}

void SameItemListManager::RenderList() {
  engine::RectTransform* content = scrollContent.get();
  if (!content || listDatas.empty()) return;
  renderedViewLength_ = ViewLength();
  int last = GetListLastIndex();
  // Recycling comes before fetching, so items that just left the view can serve the rows entering
  // it.
  ClearPartList(currFirstItemIndex, last);
  float offset = currListOffset;
  int column = 0;
  int k = std::max(1, sameItemCount);
  for (int i = currFirstItemIndex; i <= last; ++i) {
    const std::shared_ptr<ListData>& data = listDatas[i];
    // An entry already shown keeps its item untouched; changed data reaches it through
    // RenderListData.
    if (!ShownItem(i)) {
      IListItem* item = ListPool::Instance().GetItemByType(data->loadPath());
      if (item) {
        item->listData(data);
        engine::GameObject* go = item->ItemObject();
        go->SetParent(content->gameObject(), false);
        if (auto* box = go->GetComponent<engine::RectTransform>()) {
          SetBoxAnchors(box);
          // With a gap of 10 and an otherLength of 100, column 1 sits at 110.
          float across = static_cast<float>(column) * (sameItemDis + data->otherLength);
          if (isHorizontal)
            box->anchoredPosition({offset, across});
          else
            box->anchoredPosition({across, isRewind ? offset : -offset});
        }
        listItems.push_back({dynamic_cast<engine::Component*>(item), item, data->loadPath()});
        // Binding comes after the data is assigned, since a pooled item may still hold its
        // previous entry.
        item->BlindUI();
        go->name(std::to_string(i));
      }
    }
    // Column and offset advance for entries already shown too, or the new ones would land in the
    // wrong place.
    if (column < k - 1) {
      ++column;
    } else {
      column = 0;
      offset += data->length();
    }
  }
}

void SameItemListManager::RenderListData() {
  for (const auto& h : listItems)
    if (IListItem* item = h.get()) item->BlindUI();
}

void SameItemListManager::CheckIsOutBounds() {
  engine::RectTransform* content = scrollContent.get();
  if (!content || listDatas.empty()) return;
  // The distance scrolled from the list's start, positive whichever way the list runs.
  float d;
  if (isHorizontal)
    d = -content->transform().localPosition().x;
  else
    d = isRewind ? -content->anchoredPosition().y : content->anchoredPosition().y;
  int k = std::max(1, sameItemCount);
  int n = static_cast<int>(listDatas.size());
  float L = RowLength();
  // Only complete rows can become the first row: 7 entries in 3 columns allow rows 0 and 1.
  int completeRows = n / k;
  for (int r = 0; r < completeRows; ++r) {
    // Finds the first row whose end lies beyond the scrolled distance. With rows and entries of
    // 200 and a distance of 450, that is row 2, ending at 600, and its offset is 600 - 200 = 400.
    // A negative distance from overscrolling gives row 0.
    if (d < L * static_cast<float>(r + 1)) {
      int first = r * k;
      // While the first row stays the same, a scroll event costs no render.
      if (first != currFirstItemIndex) {
        currFirstItemIndex = first;
        currListOffset = L * static_cast<float>(r + 1) - listDatas[first]->length();
        RenderList();
      }
      return;
    }
  }
}

void SameItemListManager::JumpOneColumn(int index) {
  engine::RectTransform* content = scrollContent.get();
  int n = static_cast<int>(listDatas.size());
  if (!content || n == 0) return;
  index = std::min(index, n - 1);
  // Negative indices count from the end: with 10 entries -1 means 9, and anything below -10 means
  // 0.
  if (index < 0) index = std::max(0, index + n);
  int k = std::max(1, sameItemCount);
  float shift = RowLength() * static_cast<float>(index / k);
  engine::Vec2 p = content->anchoredPosition();
  if (isHorizontal)
    p.x = isRewind ? shift : -shift;
  else
    p.y = isRewind ? -shift : shift;
  content->anchoredPosition(p);
  // Remaining scroll speed would carry the content away from the target.
  if (engine::ScrollRect* s = scrollRect.get()) s->StopMovement();
  // The delayed call may fire after the manager is gone; the weak pointer is checked before this
  // is used.
  std::weak_ptr<char> alive = alive_;
  engine::DOTween::DelayedCall(0.02f, [this, alive] {
    if (!alive.expired()) CheckIsOutBounds();
  });
  char buf[96];
  std::snprintf(buf, sizeof buf, "JumpOneColumn %d: anchoredPosition (%.1f, %.1f)", index, p.x, p.y);
  engine::Log::Info(buf);
}

void SameItemListManager::ClearList() {
  for (const auto& h : listItems)
    if (IListItem* item = h.get()) ListPool::Instance().RecycleItem(item);
  listItems.clear();
}

// RenderList does nothing without entries, so items still on screen have to be removed with
// ClearList.
void SameItemListManager::ClearData() { listDatas.clear(); }

void SameItemListManager::ClearContent() {
  currFirstItemIndex = 0;
  currListOffset = 0;
  if (engine::RectTransform* content = scrollContent.get()) {
    // Only the scrolling axis is reset; the other keeps its layout position.
    engine::Vec3 p = content->transform().localPosition();
    if (isHorizontal)
      p.x = 0;
    else
      p.y = 0;
    content->transform().localPosition(p);
  }
}
