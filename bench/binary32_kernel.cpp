// A NON-EXACT kernel for comparison only: the same loop in plain binary32 lanes, every
// product and sum rounded to binary32 at once, as a renderer that ignores the picture's
// rounding rules would compute it. Its counts differ from the picture near the border of
// the set; it only marks the throughput a binary32 renderer reaches on the target.
#include <array>
#include <cstddef>
#include <limits>

#include "bench/binary32_block.h"
#include "fractal/lane_feed.h"

namespace apfel::bench {
namespace {

constexpr int kLanes = Binary32Lanes::kLanes;

// The pixels handed to lanes as in the exact lane engine (the same feed), with binary32
// arithmetic throughout.
class Binary32Run final : public LaneFeed<Binary32Run, kLanes> {
 public:
  Binary32Run(const RowsRequest& request, std::span<int16_t> counts, Binary32Block block)
      : LaneFeed(request, counts), block_(block), depth_(request.picture.depth) {}

  void run() {
    const Complex z0 = rows_.picture.z0;
    if (!(depth_ > 0 && z0.re * z0.re + z0.im * z0.im < 4.0f)) return fill(0);
    fillLanes(kLanes);
    while (inUse_ > 0) {
      lanes_.inUse = inUse_;
      const uint64_t failed = block_(lanes_);
      for (int lane = inUse_ - 1; lane >= 0; --lane) {
        const auto l = static_cast<std::size_t>(lane);
        iter_[l] += lanes_.passed[lane];
        if ((failed >> lane & 1) != 0 || iter_[l] >= depth_) finish(lane, iter_[l] < depth_ ? iter_[l] : depth_);
      }
    }
  }

  // The lane hooks of the feed.

  bool startLane(int lane) {
    Pixel pixel{};
    if (!nextPixel(pixel)) return false;
    pixelOf_[static_cast<std::size_t>(lane)] = pixel.index;
    lanes_.cr[lane] = pixel.cr;
    lanes_.ci[lane] = pixel.ci;
    lanes_.zr[lane] = rows_.picture.z0.re;
    lanes_.zi[lane] = rows_.picture.z0.im;
    iter_[static_cast<std::size_t>(lane)] = 0;
    return true;
  }

  void idle(int lane) {
    lanes_.zr[lane] = std::numeric_limits<float>::quiet_NaN();
    lanes_.zi[lane] = std::numeric_limits<float>::quiet_NaN();
    lanes_.cr[lane] = 0.0f;
    lanes_.ci[lane] = 0.0f;
  }

  void moveLane(int from, int to) {
    lanes_.zr[to] = lanes_.zr[from];
    lanes_.zi[to] = lanes_.zi[from];
    lanes_.cr[to] = lanes_.cr[from];
    lanes_.ci[to] = lanes_.ci[from];
    iter_[static_cast<std::size_t>(to)] = iter_[static_cast<std::size_t>(from)];
  }

 private:
  Binary32Block block_;
  const int32_t depth_;
  Binary32Lanes lanes_{};
  std::array<int32_t, kLanes> iter_{};
};

}  // namespace

int binary32Row(const RowsRequest& request, std::span<int16_t> counts, Binary32Block block) {
  Binary32Run({request.picture, request.firstRow, 1}, counts, block).run();
  return 1;
}

}  // namespace apfel::bench
