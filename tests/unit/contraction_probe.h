// a * b + c written as the lane blocks write arithmetic (a Highway multiplication, then an
// addition), compiled per instruction set with the settings of the lane blocks. Where the
// compiler fused the two into one multiply-add, the result would be rounded once.
#pragma once

#include <cstdint>
#include <vector>

namespace apfel {

struct ContractionProbe {
  int64_t target;  // Highway's bit for the instruction set
  float (*binary32)(float a, float b, float c);
  double (*binary64)(double a, double b, double c);
};

// One probe per compiled target, the best first.
std::vector<ContractionProbe> contractionProbes();

}  // namespace apfel
