#pragma once
// 2D collision queries. The game moves its balls itself; physics only answers
// casts and overlaps against box, circle and polygon colliders.
//
// Casts are exact: a circle cast is a ray cast of the centre against each
// shape grown by the radius (offset edges plus vertex circles), solved in
// double precision, so a contact lies on the shape and the centre at contact
// lies exactly `radius` from it along the normal.
//
// Collider positions are read from their transforms when physics syncs: at
// the start of every fixed step, after a collider is enabled, disabled or
// resized, on SyncTransforms(), or before every query while
// autoSyncTransforms is set (as in the engines we follow). A sync rebuilds
// only the shapes whose transforms (or sizes) changed since they were
// built, and moves only those in the broad-phase grid, so a board of
// resting blocks costs next to nothing per step.
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class LayerMask {
 public:
  // Layer numbers are handed out on first use of a name (0 is "Default").
  static int NameToLayer(const std::string& name);
  static std::string LayerToName(int layer);
  static int GetMask(std::initializer_list<std::string> names);
  static constexpr int kAll = -1;
};

struct AABB {
  Vec2 min, max;
  bool Overlaps(const AABB& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
};

struct PhysicsAccess;

class Collider2D : public Component {
 public:
  Vec2 offset;
  bool isTrigger = false;  // kept for the data; triggers are queried like solids

  // World-space shape as of the last sync.
  struct WorldShape {
    bool isCircle = false;
    Vec2 centre;                 // circle
    double radius = 0;           // circle
    std::vector<Vec2> vertices;  // polygon, counter-clockwise
    AABB bounds;
    // Derived at sync, in double precision: each vertex with the outward unit
    // normal of the edge that starts there.
    struct Edge {
      double ax, ay, nx, ny;
    };
    std::vector<Edge> edges;
    bool convex = false;
  };
  const WorldShape& worldShape() const { return shape_; }
  // Marks the shape dirty after a change of size, points or offset.
  void ShapeChanged();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class Physics2D;
  friend struct PhysicsAccess;
  virtual void BuildWorldShape(WorldShape& out) const = 0;
  // Whether the shape's own inputs (size, points, offset) are the ones it
  // was last built from, and keeping them as built.
  virtual bool SameInputs() const = 0;
  virtual void KeepInputs() = 0;
  WorldShape shape_;
  int index_ = -1;  // place in the world's list, for its broad-phase bookkeeping
  // The transforms the shape was built under, own first, with their stamps.
  struct Link {
    const Transform* transform;
    uint64_t stamp;
  };
  static constexpr int kKeptLinks = 12;  // deeper objects rebuild every sync
  std::array<Link, kKeptLinks> builtUnder_{};
  int builtLinks_ = -1;  // -1: not built (or told that it changed)
  Vec2 builtOffset_;
  // The grid cells the shape was put in at the last sync.
  int cellX0_ = 0, cellX1_ = -1, cellY0_ = 0, cellY1_ = -1;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};

 protected:
  void BuildWorldShape(WorldShape& out) const override;
  bool SameInputs() const override;
  void KeepInputs() override;

 private:
  Vec2 builtSize_;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;

 protected:
  void BuildWorldShape(WorldShape& out) const override;
  bool SameInputs() const override;
  void KeepInputs() override;

 private:
  float builtRadius_ = 0;
};

// Simple polygon in local space, either winding; concave shapes are fine.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;

 protected:
  void BuildWorldShape(WorldShape& out) const override;
  bool SameInputs() const override;
  void KeepInputs() override;

 private:
  std::vector<Vec2> builtPoints_;
};

struct RaycastHit2D {
  Vec2 point;       // contact on the collider's surface
  Vec2 normal;      // surface normal at the contact, pointing out of the collider
  float distance;   // how far the cast travelled before touching
  float fraction;   // distance / cast length (0 when the length is 0)
  Vec2 centroid;    // centre of the cast circle at the contact
  Collider2D* collider = nullptr;
};

// A view of a callable taking a hit and answering whether it counts (it is
// not copied: it must outlive the call it is passed to).
class HitFilter {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, HitFilter>>>
  HitFilter(F&& f)  // NOLINT: made from lambdas at the call
      : object_(static_cast<const void*>(&f)), call_([](const void* o, const RaycastHit2D& h) -> bool {
          return (*static_cast<std::remove_reference_t<F>*>(const_cast<void*>(o)))(h);
        }) {}
  bool operator()(const RaycastHit2D& hit) const { return call_(object_, hit); }

 private:
  const void* object_;
  bool (*call_)(const void*, const RaycastHit2D&);
};

class Physics2D {
 public:
  // Every collider on the mask met by the moving circle, sorted by distance
  // (ties in collider creation order). Colliders the circle overlaps at the
  // start are reported at distance 0 with the normal pushing the circle out.
  static std::vector<RaycastHit2D> CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance,
                                                 int layerMask = LayerMask::kAll);
  // Same, into a caller-owned buffer (no allocation once it has grown).
  static void CircleCastAll(Vec2 origin, float radius, Vec2 direction, float distance, int layerMask,
                            std::vector<RaycastHit2D>& out);
  // The first hit of CircleCastAll's list that `accept` takes (null when
  // none does), found without casting against what lies beyond it: the
  // sweep is searched from its start outwards. The hit lives in `scratch`.
  static const RaycastHit2D* CircleCastFirst(Vec2 origin, float radius, Vec2 direction, float distance,
                                             int layerMask, HitFilter accept, std::vector<RaycastHit2D>& scratch);
  static std::optional<RaycastHit2D> CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                                int layerMask = LayerMask::kAll);
  static std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance,
                                             int layerMask = LayerMask::kAll);
  static Collider2D* OverlapPoint(Vec2 point, int layerMask = LayerMask::kAll);
  static std::vector<Collider2D*> OverlapCircleAll(Vec2 centre, float radius, int layerMask = LayerMask::kAll);

  static void SyncTransforms();
  static bool autoSyncTransforms;
  // Broad-phase grid cell size in world units.
  static void SetCellSize(float size);
  static size_t colliderCount();

  // Exact cast of one circle against one collider's synced shape.
  static std::optional<RaycastHit2D> CastAgainst(const Collider2D& c, Vec2 origin, float radius, Vec2 unitDir,
                                                 float distance);
};

}  // namespace engine
