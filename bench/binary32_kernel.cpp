// A NON-EXACT kernel for comparison only: the same loop in plain binary32 lanes, every
// product and sum rounded to binary32 at once, as a renderer that ignores the picture's
// rounding rules would compute it. Its counts differ from the picture near the border of
// the set; it only marks the throughput a binary32 renderer reaches on the target.
#include <array>
#include <cstddef>
#include <limits>

#include "bench/binary32_block.h"

namespace apfel::bench {
namespace {

constexpr int kLanes = Binary32Lanes::kLanes;

// The same organisation as the exact lane engine (refill at block ends, the last pixels of
// a row packed into fewer groups), with binary32 arithmetic throughout.
class Binary32Run {
 public:
  Binary32Run(const RowsRequest& request, std::span<int16_t> counts, Binary32Block block)
      : request_(request), picture_(request.picture), counts_(counts.first(picture_.columnsRe.size())), block_(block) {}

  void run() {
    const float e0 = picture_.z0.re * picture_.z0.re + picture_.z0.im * picture_.z0.im;
    if (!(picture_.depth > 0 && e0 < 4.0f)) return fill(0);
    for (int lane = 0; lane < kLanes; ++lane) {
      if (inUse_ == lane && start(lane)) {
        ++inUse_;
      } else {
        idle(lane);
      }
    }
    while (inUse_ > 0) {
      lanes_.inUse = inUse_;
      const uint64_t failed = block_(lanes_);
      for (int lane = inUse_ - 1; lane >= 0; --lane) {
        const auto l = static_cast<std::size_t>(lane);
        iter_[l] += lanes_.passed[lane];
        if ((failed >> lane & 1) != 0 || iter_[l] >= picture_.depth) {
          counts_[static_cast<std::size_t>(column_[l])] =
              static_cast<int16_t>(iter_[l] < picture_.depth ? iter_[l] : picture_.depth);
          if (!start(lane)) retire(lane);
        }
      }
    }
  }

 private:
  void fill(int16_t count) {
    for (auto& c : counts_) c = count;
  }

  bool start(int lane) {
    if (nextColumn_ >= picture_.columns()) return false;
    const int column = nextColumn_++;
    const auto l = static_cast<std::size_t>(lane);
    const Complex z0 = picture_.z0;
    lanes_.cr[lane] = picture_.columnsRe[static_cast<std::size_t>(column)];
    lanes_.ci[lane] = request_.rowIm(0);
    lanes_.zr[lane] = z0.re;
    lanes_.zi[lane] = z0.im;
    iter_[l] = 0;
    column_[l] = column;
    return true;
  }

  void idle(int lane) {
    lanes_.zr[lane] = std::numeric_limits<float>::quiet_NaN();
    lanes_.zi[lane] = std::numeric_limits<float>::quiet_NaN();
    lanes_.cr[lane] = 0.0f;
    lanes_.ci[lane] = 0.0f;
  }

  void retire(int lane) {
    const int last = --inUse_;
    if (last != lane) {
      lanes_.zr[lane] = lanes_.zr[last];
      lanes_.zi[lane] = lanes_.zi[last];
      lanes_.cr[lane] = lanes_.cr[last];
      lanes_.ci[lane] = lanes_.ci[last];
      iter_[static_cast<std::size_t>(lane)] = iter_[static_cast<std::size_t>(last)];
      column_[static_cast<std::size_t>(lane)] = column_[static_cast<std::size_t>(last)];
    }
    idle(last);
  }

  const RowsRequest& request_;
  const Picture& picture_;
  std::span<int16_t> counts_;
  Binary32Block block_;
  Binary32Lanes lanes_{};
  std::array<int32_t, kLanes> iter_{};
  std::array<int, kLanes> column_{};
  int nextColumn_ = 0;
  int inUse_ = 0;
};

}  // namespace

int binary32Row(const RowsRequest& request, std::span<int16_t> counts, Binary32Block block) {
  Binary32Run(request, counts, block).run();
  return 1;
}

}  // namespace apfel::bench
