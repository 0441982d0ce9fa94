#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {

// ---------------------------------------------------------------- layers

namespace {

// std::floor to an int, inline: the baseline x86-64 target has no rounding
// instruction, so std::floor is a call, four of them per grid query. The
// same value wherever the conversion is defined; far off the grid (or not a
// number) it is left to std::floor as before.
inline int FloorIndex(float v) {
  if (!(std::fabs(v) < 1e9f)) return static_cast<int>(std::floor(v));
  const int i = static_cast<int>(v);
  return static_cast<float>(i) > v ? i - 1 : i;
}

std::vector<std::string>& LayerNames() {
  static std::vector<std::string> names{"Default"};
  return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
  auto& names = LayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  if (names.size() >= 32) {
    Log::Error("LayerMask: no room for layer '" + name + "'");
    return 0;
  }
  names.push_back(name);
  return static_cast<int>(names.size() - 1);
}

std::string LayerMask::LayerToName(int layer) {
  auto& names = LayerNames();
  return layer >= 0 && layer < static_cast<int>(names.size()) ? names[layer] : "";
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
  int mask = 0;
  for (auto& n : names) mask |= 1 << NameToLayer(n);
  return mask;
}

// ---------------------------------------------------------------- world

// Lets the world reach the colliders' protected parts without making it public.
struct PhysicsAccess {
  static int& Index(Collider2D& c) { return c.index_; }

  // Whether the shape was built from what the collider and its transforms
  // hold now.
  static bool Current(const Collider2D& c) {
    if (c.builtLinks_ < 0 || !detail::SameBits(c.builtOffset_, c.offset) || !c.SameInputs()) return false;
    int i = 0;
    for (const Transform* t = &c.gameObject()->transform(); t; t = t->parent(), ++i) {
      if (i >= c.builtLinks_) return false;
      const Collider2D::Link& l = c.builtUnder_[static_cast<size_t>(i)];
      if (l.transform != t || l.stamp != t->stamp()) return false;
    }
    return i == c.builtLinks_;
  }

  static void Build(Collider2D& c) {
    c.BuildWorldShape(c.shape_);
    c.builtOffset_ = c.offset;
    c.KeepInputs();
    int i = 0;
    for (const Transform* t = &c.gameObject()->transform(); t; t = t->parent(), ++i) {
      if (i >= Collider2D::kKeptLinks) {
        c.builtLinks_ = -1;  // too deep to keep: built again next time
        return;
      }
      c.builtUnder_[static_cast<size_t>(i)] = {t, t->stamp()};
    }
    c.builtLinks_ = i;
  }

  struct Cells {
    int &x0, &x1, &y0, &y1;
  };
  static Cells CellsOf(Collider2D& c) { return {c.cellX0_, c.cellX1_, c.cellY0_, c.cellY1_}; }
};

namespace {

struct D2 {
  double x, y;
};
inline D2 Sub(D2 a, D2 b) { return {a.x - b.x, a.y - b.y}; }
inline double Dot(D2 a, D2 b) { return a.x * b.x + a.y * b.y; }
inline D2 ToD(Vec2 v) { return {v.x, v.y}; }
inline Vec2 ToF(D2 v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

// Within this distance a circle merely touches a shape rather than overlapping
// it: float positions carry about 5e-7 of rounding at board coordinates.
constexpr double kTouch = 1e-6;

class World {
 public:
  static World& Get() {
    static World* w = new World();
    return *w;
  }

  void Add(Collider2D* c) {
    Hook();
    colliders_.push_back(c);
    dirty_ = true;
  }
  void Remove(Collider2D* c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
    dirty_ = true;
  }
  void MarkDirty() { dirty_ = true; }
  size_t Count() const { return colliders_.size(); }

  void SyncIfNeeded() {
    if (dirty_ || Physics2D::autoSyncTransforms) Sync();
  }

  void Sync();
  template <class F>
  void Query(const AABB& box, int mask, F&& visit);
  // One query over several boxes: BeginVisits() once, then VisitBox() for
  // each; a collider is visited at most once across them, as
  // visit(collider, its bounds).
  void BeginVisits() {
    SyncIfNeeded();
    ++stamp_;
  }
  template <class F>
  void VisitBox(const AABB& box, int mask, F&& visit);
  float cellSize() const { return usedCell_; }

  void SetCellSize(float s) {
    cellSize_ = std::max(0.05f, s);
    dirty_ = true;
  }

 private:
  void Hook() {
    if (hooked_) return;
    hooked_ = true;
    Engine::Instance().AddHook(FramePhase::BeforeFixedUpdate, [this] { Sync(); });
    Engine::Instance().AddResetHook([this] {
      colliders_.clear();
      dirty_ = true;
    });
  }

  std::vector<Collider2D*> colliders_;  // creation order kept for ties
  bool dirty_ = true;
  bool hooked_ = false;
  float cellSize_ = 1.0f;
  float usedCell_ = 1.0f;
  Vec2 origin_;
  int cols_ = 0, rows_ = 0;
  void BuildGrid();
  // Puts `c` in the cells its bounds cover; false when they reach past the grid.
  bool Place(Collider2D* c, bool clampToGrid);
  void Unplace(Collider2D* c);

  // What a query reads of each collider in a cell, kept in the cell itself
  // (a query looks at many entries and casts against few): the bounds as
  // of the last sync, which are where the collider was placed, and its
  // place in the visit marks.
  struct Entry {
    AABB bounds;
    int index;
    Collider2D* collider;
  };
  std::vector<std::vector<Entry>> cells_;
  std::vector<Collider2D*> moved_;  // scratch of Sync
  // Per collider (by Index), the query that last visited it: one dense array,
  // not a field in each collider, so a query writes a few pages only (a
  // forked copy of the game, the bot's trials, copies each page written).
  std::vector<int> visited_;
  int stamp_ = 0;
};

// Which shapes are rebuilt and where they sit in the grid never changes
// what a query answers: a query visits every collider whose bounds meet its
// box, and sorts what it reports.
void World::Sync() {
  const bool setChanged = dirty_;
  dirty_ = false;
  // Stable order: creation order of the colliders.
  if (setChanged) {
    std::stable_sort(colliders_.begin(), colliders_.end(),
                     [](Collider2D* a, Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (size_t i = 0; i < colliders_.size(); ++i) PhysicsAccess::Index(*colliders_[i]) = static_cast<int>(i);
    visited_.assign(colliders_.size(), 0);
    stamp_ = 0;
  }
  moved_.clear();
  for (Collider2D* c : colliders_) {
    if (PhysicsAccess::Current(*c)) continue;
    PhysicsAccess::Build(*c);
    moved_.push_back(c);
  }
  if (!setChanged && cols_ > 0) {
    // The same colliders: move the rebuilt ones in the grid, unless one left it.
    bool inside = true;
    for (Collider2D* c : moved_) {
      Unplace(c);
      if (inside && !Place(c, false)) inside = false;
    }
    if (inside) return;
  }
  BuildGrid();
}

void World::Unplace(Collider2D* c) {
  auto cells = PhysicsAccess::CellsOf(*c);
  for (int y = cells.y0; y <= cells.y1; ++y)
    for (int x = cells.x0; x <= cells.x1; ++x) {
      auto& cell = cells_[static_cast<size_t>(y) * cols_ + x];
      cell.erase(std::find_if(cell.begin(), cell.end(), [c](const Entry& e) { return e.collider == c; }));
    }
  cells.x1 = cells.x0 - 1;
  cells.y1 = cells.y0 - 1;
}

bool World::Place(Collider2D* c, bool clampToGrid) {
  const AABB& b = c->worldShape().bounds;
  int x0, x1, y0, y1;
  if (clampToGrid) {
    // As the whole grid is built from these bounds, only the far ends need a clamp.
    x0 = static_cast<int>((b.min.x - origin_.x) / usedCell_), x1 = static_cast<int>((b.max.x - origin_.x) / usedCell_);
    y0 = static_cast<int>((b.min.y - origin_.y) / usedCell_), y1 = static_cast<int>((b.max.y - origin_.y) / usedCell_);
    x1 = std::min(x1, cols_ - 1);
    y1 = std::min(y1, rows_ - 1);
  } else {
    // A query floors its box the same way, so a shape inside the grid is found.
    x0 = FloorIndex((b.min.x - origin_.x) / usedCell_);
    x1 = FloorIndex((b.max.x - origin_.x) / usedCell_);
    y0 = FloorIndex((b.min.y - origin_.y) / usedCell_);
    y1 = FloorIndex((b.max.y - origin_.y) / usedCell_);
    if (!(x0 >= 0 && y0 >= 0 && x1 < cols_ && y1 < rows_ && x0 <= x1 && y0 <= y1)) return false;
  }
  auto cells = PhysicsAccess::CellsOf(*c);
  cells.x0 = x0, cells.x1 = x1, cells.y0 = y0, cells.y1 = y1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) cells_[static_cast<size_t>(y) * cols_ + x].push_back({b, PhysicsAccess::Index(*c), c});
  return true;
}

void World::BuildGrid() {
  AABB all{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
           {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
  for (Collider2D* c : colliders_) {
    const Collider2D::WorldShape& s = c->worldShape();
    all.min.x = std::min(all.min.x, s.bounds.min.x);
    all.min.y = std::min(all.min.y, s.bounds.min.y);
    all.max.x = std::max(all.max.x, s.bounds.max.x);
    all.max.y = std::max(all.max.y, s.bounds.max.y);
  }
  for (auto& cell : cells_) cell.clear();
  if (colliders_.empty()) {
    cols_ = rows_ = 0;
    return;
  }
  // A far-away collider must not make the grid huge: grow the cells instead.
  constexpr int kMaxCells = 128;
  usedCell_ = cellSize_;
  float w = all.max.x - all.min.x, h = all.max.y - all.min.y;
  while (w / usedCell_ > kMaxCells || h / usedCell_ > kMaxCells) usedCell_ *= 2;
  origin_ = all.min;
  cols_ = static_cast<int>(w / usedCell_) + 1;
  rows_ = static_cast<int>(h / usedCell_) + 1;
  cells_.resize(static_cast<size_t>(cols_) * rows_);
  for (Collider2D* c : colliders_) Place(c, true);
}

template <class F>
void World::Query(const AABB& box, int mask, F&& visit) {
  BeginVisits();
  VisitBox(box, mask, [&](Collider2D* c, const AABB&) { visit(c); });
}

template <class F>
void World::VisitBox(const AABB& box, int mask, F&& visit) {
  if (cols_ == 0) return;
  int x0 = FloorIndex((box.min.x - origin_.x) / usedCell_);
  int x1 = FloorIndex((box.max.x - origin_.x) / usedCell_);
  int y0 = FloorIndex((box.min.y - origin_.y) / usedCell_);
  int y1 = FloorIndex((box.max.y - origin_.y) / usedCell_);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, cols_ - 1);
  y1 = std::min(y1, rows_ - 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      for (const Entry& e : cells_[static_cast<size_t>(y) * cols_ + x]) {
        int& visited = visited_[static_cast<size_t>(e.index)];
        if (visited == stamp_) continue;
        // Marked only once it meets a box: one outside this box may still
        // meet a later box of the same query.
        if (!e.bounds.Overlaps(box)) continue;
        visited = stamp_;
        Collider2D* c = e.collider;
        if (!(mask & (1 << c->gameObject()->layer))) continue;
        visit(c, e.bounds);
      }
    }
  }
}

// Closest point on segment ab to p.
D2 ClosestOnSegment(D2 p, D2 a, D2 b) {
  D2 e = Sub(b, a);
  double len2 = Dot(e, e);
  double s = len2 > 0 ? std::clamp(Dot(Sub(p, a), e) / len2, 0.0, 1.0) : 0.0;
  return {a.x + e.x * s, a.y + e.y * s};
}

bool InsidePolygon(D2 p, const std::vector<Vec2>& v) {
  bool inside = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    D2 a = ToD(v[i]), b = ToD(v[j]);
    if ((a.y > p.y) != (b.y > p.y)) {
      double x = (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x;
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

D2 EdgeNormal(D2 a, D2 b) {  // outward for counter-clockwise polygons
  D2 e = Sub(b, a);
  double len = std::sqrt(Dot(e, e));
  return len > 0 ? D2{e.y / len, -e.x / len} : D2{0, 0};
}

RaycastHit2D MakeHit(Collider2D* c, D2 point, D2 normal, double t, double length, D2 centre) {
  RaycastHit2D h;
  h.point = ToF(point);
  h.normal = ToF(normal);
  h.distance = static_cast<float>(t);
  h.fraction = length > 0 ? static_cast<float>(t / length) : 0.0f;
  h.centroid = ToF(centre);
  h.collider = c;
  return h;
}

std::optional<RaycastHit2D> CastPolygon(Collider2D* c, const std::vector<Vec2>& v, D2 o, D2 d, double length,
                                        double r) {
  const size_t n = v.size();
  if (n < 2) return std::nullopt;
  // Overlapping at the start: report at distance 0, pushing out.
  double bestDist2 = std::numeric_limits<double>::max();
  D2 closest{0, 0};
  size_t closestEdge = 0;
  for (size_t i = 0; i < n; ++i) {
    D2 q = ClosestOnSegment(o, ToD(v[i]), ToD(v[(i + 1) % n]));
    double d2 = Dot(Sub(o, q), Sub(o, q));
    if (d2 < bestDist2) {
      bestDist2 = d2;
      closest = q;
      closestEdge = i;
    }
  }
  bool inside = n >= 3 && InsidePolygon(o, v);
  double dist = std::sqrt(bestDist2);
  if (inside || dist < r - kTouch) {
    D2 normal;
    if (dist > 1e-12) {
      D2 away = Sub(o, closest);
      normal = {away.x / dist, away.y / dist};
      if (inside) normal = {-normal.x, -normal.y};
    } else {
      normal = EdgeNormal(ToD(v[closestEdge]), ToD(v[(closestEdge + 1) % n]));
    }
    return MakeHit(c, closest, normal, 0, length, o);
  }

  double bestT = std::numeric_limits<double>::max();
  D2 bestPoint{0, 0}, bestNormal{0, 0};
  for (size_t i = 0; i < n; ++i) {
    D2 a = ToD(v[i]), b = ToD(v[(i + 1) % n]);
    D2 e = Sub(b, a);
    double len2 = Dot(e, e);
    if (len2 <= 0) continue;
    // Side of the shape grown by r: the edge moved out along its normal.
    D2 nrm = EdgeNormal(a, b);
    double denom = Dot(d, nrm);
    if (denom < 0) {
      double t = (r - Dot(Sub(o, a), nrm)) / denom;
      if (t >= -kTouch && t < bestT) {
        D2 centre{o.x + d.x * std::max(t, 0.0), o.y + d.y * std::max(t, 0.0)};
        double s = Dot(Sub(centre, a), e) / len2;
        if (s >= 0 && s <= 1) {
          bestT = t;
          bestPoint = {a.x + e.x * s, a.y + e.y * s};
          bestNormal = nrm;
        }
      }
    }
    // Corner of the grown shape: a circle of radius r around the vertex.
    D2 f = Sub(o, a);
    double bb = Dot(f, d);
    double cc = Dot(f, f) - r * r;
    double disc = bb * bb - cc;
    if (disc >= 0 && bb < 0) {
      double t = -bb - std::sqrt(disc);
      if (t >= -kTouch && t < bestT) {
        D2 centre{o.x + d.x * std::max(t, 0.0), o.y + d.y * std::max(t, 0.0)};
        D2 out = Sub(centre, a);
        double l = std::sqrt(Dot(out, out));
        bestT = t;
        bestPoint = a;
        bestNormal = l > 0 ? D2{out.x / l, out.y / l} : D2{-d.x, -d.y};
      }
    }
  }
  if (bestT > length) return std::nullopt;
  double t = std::max(bestT, 0.0);
  return MakeHit(c, bestPoint, bestNormal, t, length, {o.x + d.x * t, o.y + d.y * t});
}

// Convex shapes: clip the ray against the edges pushed out by r (the grown
// shape without its rounded corners). Entering through an edge's face is the
// contact; otherwise it is one of the corner circles. Starts close to the
// shape take the general path, which also handles overlaps.
std::optional<RaycastHit2D> CastConvex(Collider2D* c, const Collider2D::WorldShape& s, D2 o, D2 d, double length,
                                       double r, bool& needGeneral) {
  needGeneral = false;
  const auto& edges = s.edges;
  const size_t n = edges.size();
  double tIn = -std::numeric_limits<double>::max(), tOut = std::numeric_limits<double>::max();
  size_t inEdge = n;
  bool outside = false;
  for (size_t i = 0; i < n; ++i) {
    const auto& e = edges[i];
    double sep = (o.x - e.ax) * e.nx + (o.y - e.ay) * e.ny - r;
    double denom = d.x * e.nx + d.y * e.ny;
    if (sep > 0) outside = true;
    if (denom < 0) {
      double t = sep / -denom;
      if (t > tIn) tIn = t, inEdge = i;
    } else if (sep > 0) {
      return std::nullopt;  // in front of a face it moves away from or along
    } else if (denom > 0) {
      tOut = std::min(tOut, sep / -denom);
    }
  }
  if (!outside || tIn < kTouch) {
    needGeneral = true;
    return std::nullopt;
  }
  if (tIn > tOut || tIn > length) return std::nullopt;
  const auto& e = edges[inEdge];
  const auto& next = edges[(inEdge + 1) % n];
  D2 a{e.ax, e.ay}, b{next.ax, next.ay}, ed = Sub(b, a);
  D2 centre{o.x + d.x * tIn, o.y + d.y * tIn};
  double sp = Dot(Sub(centre, a), ed) / Dot(ed, ed);
  if (sp >= 0 && sp <= 1)
    return MakeHit(c, {a.x + ed.x * sp, a.y + ed.y * sp}, {e.nx, e.ny}, tIn, length, centre);
  // Past the face's end: the corner circle of the nearer end, or its neighbours.
  double bestT = std::numeric_limits<double>::max();
  D2 bestPoint{0, 0};
  for (size_t i = 0; i < n; ++i) {
    D2 v{edges[i].ax, edges[i].ay};
    D2 f = Sub(o, v);
    double bb = Dot(f, d);
    double cc = Dot(f, f) - r * r;
    double disc = bb * bb - cc;
    if (disc < 0 || bb >= 0) continue;
    double t = -bb - std::sqrt(disc);
    if (t < bestT) bestT = t, bestPoint = v;
  }
  if (bestT > length) return std::nullopt;
  D2 at{o.x + d.x * bestT, o.y + d.y * bestT};
  D2 out = Sub(at, bestPoint);
  double l = std::sqrt(Dot(out, out));
  return MakeHit(c, bestPoint, l > 0 ? D2{out.x / l, out.y / l} : D2{-d.x, -d.y}, bestT, length, at);
}

std::optional<RaycastHit2D> CastCircle(Collider2D* c, D2 centre, double R, D2 o, D2 d, double length, double r) {
  D2 f = Sub(o, centre);
  double sum = R + r;
  double dist = std::sqrt(Dot(f, f));
  if (dist < sum - kTouch) {
    D2 normal = dist > 1e-12 ? D2{f.x / dist, f.y / dist} : D2{-d.x, -d.y};
    return MakeHit(c, {centre.x + normal.x * R, centre.y + normal.y * R}, normal, 0, length, o);
  }
  double bb = Dot(f, d);
  double cc = Dot(f, f) - sum * sum;
  double disc = bb * bb - cc;
  if (disc < 0 || bb >= 0) return std::nullopt;
  double t = -bb - std::sqrt(disc);
  if (t > length || t < -kTouch) return std::nullopt;
  t = std::max(t, 0.0);
  D2 at{o.x + d.x * t, o.y + d.y * t};
  D2 out = Sub(at, centre);
  double l = std::sqrt(Dot(out, out));
  D2 normal = l > 0 ? D2{out.x / l, out.y / l} : D2{-d.x, -d.y};
  return MakeHit(c, {centre.x + normal.x * R, centre.y + normal.y * R}, normal, t, length, at);
}

}  // namespace


// ---------------------------------------------------------------- colliders

void Collider2D::OnEnable() { World::Get().Add(this); }
void Collider2D::OnDisable() { World::Get().Remove(this); }
void Collider2D::ShapeChanged() {
  builtLinks_ = -1;
  World::Get().MarkDirty();
}

namespace {
void FinishPolygon(Collider2D::WorldShape& out) {
  auto& v = out.vertices;
  double area = 0;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    area += static_cast<double>(v[j].x) * v[i].y - static_cast<double>(v[i].x) * v[j].y;
  if (area < 0) std::reverse(v.begin(), v.end());  // mirrored scale flips winding
  const size_t n = v.size();
  out.edges.resize(n);
  out.convex = n >= 3;
  for (size_t i = 0; i < n; ++i) {
    D2 a = ToD(v[i]), b = ToD(v[(i + 1) % n]), c = ToD(v[(i + 2) % n]);
    D2 nrm = EdgeNormal(a, b);
    out.edges[i] = {a.x, a.y, nrm.x, nrm.y};
    D2 e1 = Sub(b, a), e2 = Sub(c, b);
    if (e1.x * e2.y - e1.y * e2.x < 0) out.convex = false;
  }
  out.bounds = {v.empty() ? Vec2{} : v[0], v.empty() ? Vec2{} : v[0]};
  for (Vec2 p : v) {
    out.bounds.min.x = std::min(out.bounds.min.x, p.x);
    out.bounds.min.y = std::min(out.bounds.min.y, p.y);
    out.bounds.max.x = std::max(out.bounds.max.x, p.x);
    out.bounds.max.y = std::max(out.bounds.max.y, p.y);
  }
}
}  // namespace

bool BoxCollider2D::SameInputs() const { return detail::SameBits(builtSize_, size); }
void BoxCollider2D::KeepInputs() { builtSize_ = size; }
bool CircleCollider2D::SameInputs() const { return detail::SameBits(builtRadius_, radius); }
void CircleCollider2D::KeepInputs() { builtRadius_ = radius; }
bool PolygonCollider2D::SameInputs() const {
  return builtPoints_.size() == points.size() &&
         (points.empty() || std::memcmp(builtPoints_.data(), points.data(), points.size() * sizeof(Vec2)) == 0);
}
void PolygonCollider2D::KeepInputs() { builtPoints_ = points; }

void BoxCollider2D::BuildWorldShape(WorldShape& out) const {
  const Transform& t = gameObject()->transform();
  Vec2 h = size * 0.5f;
  out.isCircle = false;
  out.vertices.resize(4);
  out.vertices[0] = t.TransformPoint(offset + Vec2{-h.x, -h.y});
  out.vertices[1] = t.TransformPoint(offset + Vec2{h.x, -h.y});
  out.vertices[2] = t.TransformPoint(offset + Vec2{h.x, h.y});
  out.vertices[3] = t.TransformPoint(offset + Vec2{-h.x, h.y});
  FinishPolygon(out);
}

void CircleCollider2D::BuildWorldShape(WorldShape& out) const {
  const Transform& t = gameObject()->transform();
  Vec3 s = t.lossyScale();
  out.isCircle = true;
  out.vertices.clear();
  out.centre = t.TransformPoint(offset);
  out.radius = static_cast<double>(radius) * std::max(std::fabs(s.x), std::fabs(s.y));
  float r = static_cast<float>(out.radius);
  out.bounds = {{out.centre.x - r, out.centre.y - r}, {out.centre.x + r, out.centre.y + r}};
}

void PolygonCollider2D::BuildWorldShape(WorldShape& out) const {
  const Transform& t = gameObject()->transform();
  out.isCircle = false;
  out.vertices.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) out.vertices[i] = t.TransformPoint(offset + points[i]);
  FinishPolygon(out);
}

// ---------------------------------------------------------------- queries

bool Physics2D::autoSyncTransforms = false;

void Physics2D::SyncTransforms() { World::Get().Sync(); }
void Physics2D::SetCellSize(float size) { World::Get().SetCellSize(size); }
size_t Physics2D::colliderCount() { return World::Get().Count(); }

std::optional<RaycastHit2D> Physics2D::CastAgainst(const Collider2D& c, Vec2 origin, float radius, Vec2 unitDir,
                                                   float distance) {
  const Collider2D::WorldShape& s = c.worldShape();
  D2 o = ToD(origin), d = ToD(unitDir);
  double len = std::sqrt(Dot(d, d));
  if (len > 0) d = {d.x / len, d.y / len};
  double L = std::max(0.0, static_cast<double>(distance));
  auto* mc = const_cast<Collider2D*>(&c);
  if (s.isCircle) return CastCircle(mc, ToD(s.centre), s.radius, o, d, L, radius);
  if (s.convex) {
    bool needGeneral = false;
    auto hit = CastConvex(mc, s, o, d, L, radius, needGeneral);
    if (!needGeneral) return hit;
  }
  return CastPolygon(mc, s.vertices, o, d, L, radius);
}

namespace {

// The order casts report their hits in: by distance, ties in creation order.
bool HitBefore(const RaycastHit2D& a, const RaycastHit2D& b) {
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.collider->GetInstanceID() < b.collider->GetInstanceID();
}

// A circle swept along a segment, and the test that skips colliders it
// cannot reach.
struct Sweep {
  // Far above the casts' rounding, so no reachable collider is ever skipped.
  static constexpr double kMargin = 1e-3;

  Sweep(Vec2 origin, float radius, Vec2 direction, float distance)
      : origin(origin), radius(radius), dir(direction.Normalized()), len(std::max(0.0f, distance)) {}

  // The box the circle covers between `from` and `to` along the sweep.
  AABB Box(float from, float to, float grow) const {
    const Vec2 a = origin + dir * from, b = origin + dir * to;
    const float r = radius + grow;
    return {{std::min(a.x, b.x) - r, std::min(a.y, b.y) - r}, {std::max(a.x, b.x) + r, std::max(a.y, b.y) + r}};
  }

  // A collider whose bounds, grown by the radius, the swept segment misses
  // cannot be hit (a contact's centre lies on the segment and within the
  // radius of the shape); skipping those keeps a long, fast sweep from
  // casting against everything in its box.
  bool Misses(const AABB& b) const {
    const double reach = static_cast<double>(radius) + kMargin;
    double t0 = -kMargin, t1 = static_cast<double>(len) + kMargin;
    const double lo[2] = {b.min.x - reach, b.min.y - reach}, hi[2] = {b.max.x + reach, b.max.y + reach};
    const double o[2] = {origin.x, origin.y}, d[2] = {dir.x, dir.y};
    for (int k = 0; k < 2; ++k) {
      if (d[k] == 0) {
        if (o[k] < lo[k] || o[k] > hi[k]) return true;
        continue;
      }
      double a = (lo[k] - o[k]) / d[k], z = (hi[k] - o[k]) / d[k];
      if (a > z) std::swap(a, z);
      t0 = std::max(t0, a);
      t1 = std::min(t1, z);
      if (t0 > t1) return true;
    }
    return false;
  }

  // The hit against `c` (whose synced bounds are `bounds`), if any: the
  // same cast whichever query asks.
  void Cast(Collider2D* c, const AABB& bounds, std::vector<RaycastHit2D>& out) const {
    if (Misses(bounds)) return;
    if (auto hit = Physics2D::CastAgainst(*c, origin, radius, dir, len)) out.push_back(*hit);
  }

  Vec2 origin;
  float radius;
  Vec2 dir;
  float len;
};

}  // namespace

void Physics2D::CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance, int layerMask,
                              std::vector<RaycastHit2D>& out) {
  out.clear();
  const Sweep sweep(origin, radius, direction, distance);
  World& world = World::Get();
  world.BeginVisits();
  world.VisitBox(sweep.Box(0, sweep.len, 0), layerMask,
                 [&](Collider2D* c, const AABB& bounds) { sweep.Cast(c, bounds, out); });
  std::sort(out.begin(), out.end(), HitBefore);
}

const RaycastHit2D* Physics2D::CircleCastFirst(Vec2 origin, float radius, Vec2 direction, float distance,
                                               int layerMask, HitFilter accept, std::vector<RaycastHit2D>& scratch) {
  // The sweep is walked a stretch at a time from its start. After a
  // stretch ending at `to`, every collider met with its contact centre up
  // to `to` has been cast against (its bounds lie within the radius of that
  // centre, inside the stretch's box), so the hits found so far are all the
  // hits at distances up to `to`, in the order CircleCastAll reports them.
  // The first one there that `accept` takes is CircleCastAll's first; hits
  // farther on can only come after it. A fast sweep over a crowded board
  // thus casts against what lies near its start, not against its whole box.
  std::vector<RaycastHit2D>& found = scratch;
  found.clear();
  const Sweep sweep(origin, radius, direction, distance);
  World& world = World::Get();
  world.BeginVisits();
  const float stretch = std::max(world.cellSize(), 2 * radius);
  size_t checked = 0;  // hits of `found` (sorted) already refused
  for (float from = 0;;) {
    float to = from + stretch;
    const bool last = !(to < sweep.len - stretch * 0.25f);  // no sliver of a last stretch
    if (last) to = sweep.len;
    const size_t before = found.size();
    world.VisitBox(sweep.Box(from, to, static_cast<float>(Sweep::kMargin)), layerMask,
                   [&](Collider2D* c, const AABB& bounds) { sweep.Cast(c, bounds, found); });
    if (found.size() != before) {
      std::sort(found.begin() + static_cast<std::ptrdiff_t>(checked), found.end(), HitBefore);
    }
    for (; checked < found.size(); ++checked) {
      const RaycastHit2D& hit = found[checked];
      if (!last && !(hit.distance <= to)) break;  // a nearer hit may still be found
      if (accept(hit)) return &hit;
    }
    if (last) return nullptr;
    from = to;
  }
}

std::vector<RaycastHit2D> Physics2D::CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                                   int layerMask) {
  std::vector<RaycastHit2D> out;
  CircleCastAll(origin, radius, direction, distance, layerMask, out);
  return out;
}

std::optional<RaycastHit2D> Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                                  int layerMask) {
  auto all = CircleCastAll(origin, radius, direction, distance, layerMask);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<RaycastHit2D> Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
  return CircleCast(origin, 0.0f, direction, distance, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, int layerMask) {
  auto all = OverlapCircleAll(point, 0.0f, layerMask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 centre, float radius, int layerMask) {
  std::vector<Collider2D*> out;
  AABB box{{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}};
  World::Get().Query(box, layerMask, [&](Collider2D* c) {
    const auto& s = c->worldShape();
    D2 p = ToD(centre);
    bool hit;
    if (s.isCircle) {
      D2 f = Sub(p, ToD(s.centre));
      hit = std::sqrt(Dot(f, f)) <= s.radius + radius;
    } else {
      hit = s.vertices.size() >= 3 && InsidePolygon(p, s.vertices);
      for (size_t i = 0; !hit && i < s.vertices.size(); ++i) {
        D2 q = ClosestOnSegment(p, ToD(s.vertices[i]), ToD(s.vertices[(i + 1) % s.vertices.size()]));
        hit = std::sqrt(Dot(Sub(p, q), Sub(p, q))) <= radius;
      }
    }
    if (hit) out.push_back(c);
  });
  std::sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  return out;
}

}  // namespace engine
