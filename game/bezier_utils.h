#pragma once
// Quadratic Bézier paths for the reward fly animations: the curve from a
// start through one control point to an end, sampled into waypoints for a
// path tween. Header-only so every tier that flies rewards can use it.
#include <vector>

#include "platform/math.h"

class BezierUtils {
 public:
  // The quadratic curve point at t (the name is kept from the callers).
  static engine::Vec3 CalculateCubicBezierPoint(float t, engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2) {
    const float u = 1 - t;
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
  }

  // segmentNum points at t = k / segmentNum, k = 1 .. segmentNum: the start
  // itself is left out (the path starts where the object is), the last point
  // is the end. No points for a segmentNum below 1.
  static std::vector<engine::Vec3> GetBeizerList(engine::Vec3 startPoint, engine::Vec3 controlPoint,
                                                 engine::Vec3 endPoint, int segmentNum) {
    std::vector<engine::Vec3> points;
    if (segmentNum < 1) return points;
    points.reserve(segmentNum);
    for (int k = 1; k <= segmentNum; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(segmentNum);
      points.push_back(k == segmentNum ? endPoint
                                       : CalculateCubicBezierPoint(t, startPoint, controlPoint, endPoint));
    }
    return points;
  }
};
