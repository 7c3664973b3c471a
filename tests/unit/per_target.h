// Tests that run once for every instruction set the build has (each compiled Highway
// target), named after it; on a processor that cannot run a target they skip, naming what
// the processor lacks.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fractal/lane_targets.h"

namespace apfel {

class PerTarget : public testing::TestWithParam<TargetKernels> {
 protected:
  void SetUp() override {
    if ((supportedTargets() & GetParam().target) == 0) {
      GTEST_SKIP() << targetName(GetParam().target) << ": the processor lacks " << targetNeeds(GetParam().target);
    }
  }
  const TargetKernels& target() const { return GetParam(); }
  const char* name() const { return targetName(GetParam().target); }
};

// gtest prints a parameter by its name.
inline void PrintTo(const TargetKernels& target, std::ostream* out) { *out << targetName(target.target); }

inline std::vector<TargetKernels> everyCompiledTarget() {
  const auto targets = compiledTargets();
  return {targets.begin(), targets.end()};
}

inline std::string targetParamName(const testing::TestParamInfo<TargetKernels>& info) {
  return targetName(info.param.target);
}

}  // namespace apfel

// Runs the PerTarget tests of the suite for every compiled target.
#define APFEL_FOR_EVERY_TARGET(suite) \
  INSTANTIATE_TEST_SUITE_P(Targets, suite, testing::ValuesIn(apfel::everyCompiledTarget()), apfel::targetParamName)
