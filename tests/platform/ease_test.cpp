#include <gtest/gtest.h>

#include <vector>

#include "platform/ease.h"

using namespace engine;

namespace {

struct EaseRow {
  Ease ease;
  float v[5];  // at t = 0, 0.25, 0.5, 0.75, 1
};

// The standard Penner curves (back overshoot 1.70158, elastic amplitude 1 and
// period 0.3 / 0.45), e.g. OutQuad(0.25) = 1 - 0.75² = 0.4375,
// OutBack(0.5) = 0.25 × (2.70158 × -0.5 + 1.70158) + 1 = 1.0876975,
// OutElastic(0.25) = 2^-2.5 × sin((0.25 - 0.075) × 2π / 0.3) + 1 = 1 - 0.1767767 / 2.
const EaseRow kPenner[] = {
    {Ease::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
    {Ease::InSine, {0, 0.076120f, 0.292893f, 0.617317f, 1}},
    {Ease::OutSine, {0, 0.382683f, 0.707107f, 0.923880f, 1}},
    {Ease::InOutSine, {0, 0.146447f, 0.5f, 0.853553f, 1}},
    {Ease::InQuad, {0, 0.0625f, 0.25f, 0.5625f, 1}},
    {Ease::OutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
    {Ease::InOutQuad, {0, 0.125f, 0.5f, 0.875f, 1}},
    {Ease::InCubic, {0, 0.015625f, 0.125f, 0.421875f, 1}},
    {Ease::OutCubic, {0, 0.578125f, 0.875f, 0.984375f, 1}},
    {Ease::InOutCubic, {0, 0.0625f, 0.5f, 0.9375f, 1}},
    {Ease::InQuart, {0, 0.003906f, 0.0625f, 0.316406f, 1}},
    {Ease::OutQuart, {0, 0.683594f, 0.9375f, 0.996094f, 1}},
    {Ease::InOutQuart, {0, 0.03125f, 0.5f, 0.96875f, 1}},
    {Ease::InQuint, {0, 0.000977f, 0.03125f, 0.237305f, 1}},
    {Ease::OutQuint, {0, 0.762695f, 0.96875f, 0.999023f, 1}},
    {Ease::InOutQuint, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {Ease::InExpo, {0, 0.005524f, 0.03125f, 0.176777f, 1}},
    {Ease::OutExpo, {0, 0.823223f, 0.96875f, 0.994476f, 1}},
    {Ease::InOutExpo, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {Ease::InCirc, {0, 0.031754f, 0.133975f, 0.338562f, 1}},
    {Ease::OutCirc, {0, 0.661438f, 0.866025f, 0.968246f, 1}},
    {Ease::InOutCirc, {0, 0.066987f, 0.5f, 0.933013f, 1}},
    {Ease::InElastic, {0, -0.005524f, -0.015625f, 0.088388f, 1}},
    {Ease::OutElastic, {0, 0.911612f, 1.015625f, 1.005524f, 1}},
    {Ease::InOutElastic, {0, 0.011969f, 0.5f, 0.988031f, 1}},
    {Ease::InBack, {0, -0.064137f, -0.087698f, 0.182590f, 1}},
    {Ease::OutBack, {0, 0.817410f, 1.087698f, 1.064137f, 1}},
    {Ease::InOutBack, {0, -0.099682f, 0.5f, 1.099682f, 1}},
    {Ease::InBounce, {0, 0.027344f, 0.234375f, 0.527344f, 1}},
    {Ease::OutBounce, {0, 0.472656f, 0.765625f, 0.972656f, 1}},
    {Ease::InOutBounce, {0, 0.117188f, 0.5f, 0.882812f, 1}},
    // Flash, default parameters: 3 steps (there, back, there) of 1/3 each.
    // t = 0.25 is 3/4 into step 1, 0.5 halfway back in step 2, 0.75 a quarter
    // into step 3; In/Out/InOut shape each step quadratically.
    {Ease::Flash, {0, 0.75f, 0.5f, 0.25f, 1}},
    {Ease::InFlash, {0, 0.5625f, 0.75f, 0.0625f, 1}},
    {Ease::OutFlash, {0, 0.9375f, 0.25f, 0.4375f, 1}},
    {Ease::InOutFlash, {0, 0.875f, 0.5f, 0.125f, 1}},
};

TEST(Ease, EveryFamilyMatchesItsCurveAtQuarterPoints) {
  const float ts[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (const EaseRow& row : kPenner)
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(EaseValue(row.ease, ts[i]), row.v[i], 2e-6f) << EaseName(row.ease) << " at t=" << ts[i];
}

TEST(Ease, OutsideZeroToOneClampsToTheEnds) {
  for (const EaseRow& row : kPenner) {
    EXPECT_EQ(EaseValue(row.ease, -0.5f), 0.0f) << EaseName(row.ease);
    EXPECT_EQ(EaseValue(row.ease, 1.5f), 1.0f) << EaseName(row.ease);
  }
}

struct ParamRow {
  Ease ease;
  float overshoot, period, t, expected;
};

TEST(Ease, ParametersChangeTheCurveAsDocumented) {
  const ParamRow rows[] = {
      // Back without overshoot is a plain cubic.
      {Ease::InBack, 0, kEaseDefault, 0.5f, 0.125f},
      // Elastic a = 2, p = 0.5: s = 0.5 / 2π × asin(1/2) = 1/24;
      // 2 × 2^-2.5 × sin((0.25 - 1/24) × 4π) + 1 = 0.3535534 × 0.5 + 1.
      {Ease::OutElastic, 2, 0.5f, 0.25f, 1.1767767f},
      // An amplitude below 1 counts as 1.
      {Ease::OutElastic, 0.2f, kEaseDefault, 0.25f, 0.911612f},
      // One flash step is linear; two are raised to three.
      {Ease::Flash, 1, kEaseDefault, 0.4f, 0.4f},
      {Ease::Flash, 2, kEaseDefault, 0.5f, 0.5f},
      // Five steps, period 1: backward swings of depth 2/3, then 1/3.
      {Ease::Flash, 5, 1, 0.3f, 1 - 2.0f / 3 * 0.5f},
      {Ease::Flash, 5, 1, 0.5f, 1 - 2.0f / 3 + 2.0f / 3 * 0.5f},
      {Ease::Flash, 5, 1, 0.7f, 1 - 1.0f / 3 * 0.5f},
      // Period -1: the first backward swing is the weak one.
      {Ease::Flash, 5, -1, 0.3f, 1 - 1.0f / 3 * 0.5f},
      {Ease::Flash, 5, -1, 0.7f, 1 - 2.0f / 3 * 0.5f},
  };
  for (const ParamRow& r : rows)
    EXPECT_NEAR(EaseValue(r.ease, r.t, r.overshoot, r.period), r.expected, 2e-5f)
        << EaseName(r.ease) << " overshoot " << r.overshoot << " period " << r.period << " t " << r.t;
}

TEST(Ease, FlashAlwaysArrivesAtTheEnd) {
  for (float n : {0.0f, 1.0f, 1.70158f, 2.0f, 4.0f, 7.0f})
    for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash}) {
      EXPECT_EQ(EaseValue(e, 1, n), 1.0f);
      EXPECT_NEAR(EaseValue(e, 0.9999f, n), 1.0f, 0.01f) << EaseName(e) << " n " << n;
    }
}

}  // namespace
