// The block of the fast kernels, on every instruction set, against the reference steps: a
// lane the block does not mark inexact must come out exactly as the picture's arithmetic
// has it, midpoints included.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "fractal/complex.h"
#include "fractal/exact_round.h"
#include "fractal/lane_engine.h"
#include "tests/unit/midpoint_squares.h"
#include "tests/unit/per_target.h"

namespace apfel {
namespace {

struct NamedBlock {
  const char* name;
  BlockFunction block;
  int lanes;
};

struct Lane {
  Complex z, c;
};

// `steps` reference steps from z; returns the tests passed before the first failing one.
int referenceSteps(Complex& z, const Complex& c, int steps) {
  for (int k = 0; k < steps; ++k) {
    if (!(absSquared(z) < 4.0f)) return k;
    Complex t;
    complexMul(z, z, t);
    complexAdd(t, c, z);
  }
  return steps;
}

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The shapes a block runs in: blocks of kSteps on some or all lanes, and the longer blocks of
// a row's last pixels.
struct Shape {
  int quads, steps;
};
constexpr Shape kAllShapes[] = {{12, LaneBlock::kSteps}, {6, LaneBlock::kSteps}, {3, LaneBlock::kSteps},
                                {2, LaneBlock::kSteps}, {2, LaneBlock::kTailSteps}, {1, LaneBlock::kSteps},
                                {1, LaneBlock::kTailSteps}};

// The shapes of a block with that many lanes.
std::vector<Shape> shapesOf(const NamedBlock& named) {
  std::vector<Shape> shapes;
  for (const Shape& shape : kAllShapes) {
    if (4 * shape.quads <= named.lanes) shapes.push_back(shape);
  }
  return shapes;
}

// Runs blocks of the shape over the lanes and checks every lane a block does not mark
// inexact; returns how many lanes were marked.
int checkShape(const NamedBlock& named, const std::vector<Lane>& lanes, bool subnormalRisk, const Shape& shape) {
  const int inUse = 4 * shape.quads;
  int marked = 0;
  for (std::size_t first = 0; first + static_cast<std::size_t>(inUse) <= lanes.size();
       first += static_cast<std::size_t>(inUse)) {
    LaneBlock block{};
    block.depth = 30000;
    block.subnormalRisk = subnormalRisk ? 1 : 0;
    block.quads = shape.quads;
    block.steps = shape.steps;
    for (int l = 0; l < inUse; ++l) {
      const Lane& lane = lanes[first + static_cast<std::size_t>(l)];
      block.zr[l] = lane.z.re;
      block.zi[l] = lane.z.im;
      block.cr[l] = lane.c.re;
      block.ci[l] = lane.c.im;
      block.iter[l] = 100;
    }
    const uint64_t attention = named.block(block);
    for (int l = 0; l < inUse; ++l) {
      const Lane& lane = lanes[first + static_cast<std::size_t>(l)];
      EXPECT_TRUE(sameBits(block.startRe[l], lane.z.re) && sameBits(block.startIm[l], lane.z.im)) << named.name;
      if ((block.inexact >> l & 1) != 0) {
        ++marked;
        EXPECT_NE(attention >> l & 1, 0u) << named.name << " lane " << l;
        continue;
      }
      Complex z = lane.z;
      const int passed = referenceSteps(z, lane.c, shape.steps);
      const auto where = [&] {
        return testing::Message() << named.name << ", " << shape.quads << " quads, " << shape.steps
                                  << " steps: z = " << std::hexfloat << lane.z.re << ", " << lane.z.im
                                  << "; c = " << lane.c.re << ", " << lane.c.im;
      };
      EXPECT_EQ(block.passed[l], passed) << where();
      EXPECT_EQ(block.iter[l], 100 + passed) << where();
      if (block.passed[l] != passed) continue;
      if (passed < shape.steps) {
        EXPECT_NE(attention >> l & 1, 0u) << where();
      } else {
        EXPECT_TRUE(sameBits(block.zr[l], z.re) && sameBits(block.zi[l], z.im)) << where();
      }
    }
  }
  return marked;
}

// Every shape; returns how many lanes were marked in all.
int checkBlock(const NamedBlock& named, const std::vector<Lane>& lanes, bool subnormalRisk) {
  int marked = 0;
  for (const Shape& shape : shapesOf(named)) marked += checkShape(named, lanes, subnormalRisk, shape);
  return marked;
}

// c away from the binary32 subnormal range: both parts at least 2^-25.
std::vector<Lane> withPoints(const std::vector<MidpointSquare>& squares, std::mt19937& random, float smallest,
                             float largest) {
  std::uniform_real_distribution<float> part(smallest, largest);
  std::uniform_int_distribution<int> sign(0, 1);
  std::vector<Lane> lanes;
  for (const MidpointSquare& s : squares) {
    const float cr = sign(random) != 0 ? part(random) : -part(random);
    const float ci = sign(random) != 0 ? part(random) : -part(random);
    lanes.push_back({{s.zr, s.zi}, {cr, ci}});
  }
  return lanes;
}

class LaneBlocks : public PerTarget {
 protected:
  NamedBlock named() const { return {name(), target().block, target().lanes}; }
};

// Starts whose very first t.re lands on a binary32 midpoint in binary64, with ordinary
// points: the block settles each of them itself, both ways (the exact difference on either
// side, or within half a 64-bit unit, of the midpoint) and with either sign.
TEST_P(LaneBlocks, SettleEveryLaneWhoseFirstStepMeetsAMidpoint) {
  std::mt19937 random(11);
  std::vector<MidpointSquare> squares = midpointSquares(0, 60000, 3);
  int movedOff = 0;
  for (const MidpointSquare& s : squares) {
    const double binary64 = static_cast<double>(s.zr) * s.zr - static_cast<double>(s.zi) * s.zi;
    if (!sameBits(squareReal(s.zr, s.zi), static_cast<float>(binary64))) ++movedOff;
  }
  ASSERT_GT(movedOff, 50);
  ASSERT_GT(static_cast<int>(squares.size()) - movedOff, 50);
  const std::size_t positive = squares.size();
  for (std::size_t i = 0; i < positive; ++i) squares.push_back({squares[i].zi, squares[i].zr});
  const std::vector<Lane> lanes = withPoints(squares, random, 0x1p-25f, 0.5f);
  EXPECT_EQ(checkBlock(named(), lanes, false), 0);
}

// Orbits of tiny values, where t.re lies in the binary32 subnormal range: told to watch for
// it, a vector block marks such lanes (its binary64 midpoint test does not cover that
// range); the scalar block computes them exactly.
TEST_P(LaneBlocks, WatchTheSubnormalRangeWhenTold) {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> part(-0x1p-69f, 0x1p-69f);
  std::uniform_real_distribution<float> point(-0x1p-135f, 0x1p-135f);
  std::vector<Lane> lanes;
  for (int i = 0; i < 24 * 40; ++i) lanes.push_back({{part(random), part(random)}, {point(random), point(random)}});
  EXPECT_EQ(checkBlock(named(), lanes, true), static_cast<int>(lanes.size() * shapesOf(named()).size()));
}

TEST_P(LaneBlocks, AgreeWithTheReferenceOnRandomOrbits) {
  std::mt19937 random(13);
  std::uniform_real_distribution<float> part(-2.0f, 2.0f);
  std::vector<Lane> lanes;
  for (int i = 0; i < 24 * 400; ++i) lanes.push_back({{part(random), part(random)}, {part(random), part(random)}});
  checkBlock(named(), lanes, false);
}

// With cycle detection a block reports the lanes that come back to their saved value (here
// with period 1 or 2, saved at the block's start as the engine saves it) and no other lane;
// such a lane passed every test.
TEST_P(LaneBlocks, ReportOrbitsThatComeBackToTheirSavedValue) {
  const struct {
    Complex z, c, saved;
    bool cycles;
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, true},                 // a fixed point
      {{0, 0}, {-1, 0}, {0, 0}, true},                // 0, -1, 0, ...
      {{-1, 1}, {0, 1}, {-1, 1}, true},               // -1 + i, -i, -1 + i, ...
      {{0, 0}, {0.25f, 0}, {0, 0}, false},            // climbs towards 1/2
      {{0, 0}, {0, 0}, {0, 0x1p-149f}, false},        // stays on 0, saved otherwise in one bit
      {{0, 0}, {-1, 0}, {0x1p-149f, 0}, false},       // 0, -1, 0, ..., saved otherwise in one bit
  };
  constexpr int kCases = sizeof(cases) / sizeof(cases[0]);
  for (const Shape& shape : shapesOf(named())) {
    LaneBlock block{};
    block.depth = 30000;
    block.detectCycles = 1;
    block.quads = shape.quads;
    block.steps = shape.steps;
    const int inUse = 4 * shape.quads;
    for (int l = 0; l < inUse; ++l) {
      const auto& lane = cases[l % kCases];
      block.zr[l] = lane.z.re;
      block.zi[l] = lane.z.im;
      block.cr[l] = lane.c.re;
      block.ci[l] = lane.c.im;
      block.savedRe[l] = lane.saved.re;
      block.savedIm[l] = lane.saved.im;
      block.iter[l] = 100;
      block.refreshAt[l] = 20000;
      block.refreshBlocks[l] = 1;
    }
    const uint64_t attention = named().block(block);
    for (int l = 0; l < inUse; ++l) {
      const bool cycled = (block.cycled >> l & 1) != 0;
      EXPECT_EQ(cycled, cases[l % kCases].cycles) << name() << ", " << shape.quads << " quads, lane " << l;
      EXPECT_EQ(block.passed[l], shape.steps) << name() << ", lane " << l;
      if (cycled) {
        EXPECT_NE(attention >> l & 1, 0u) << name() << ", lane " << l;
      }
    }
  }
}

APFEL_FOR_EVERY_TARGET(LaneBlocks);

}  // namespace
}  // namespace apfel
