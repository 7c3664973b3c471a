/*
 * Falls back to one thread when hardware_concurrency() returns 0, its answer for an unknown count.
 */
#include "options/compute_options.h"

#include <algorithm>
#include <thread>

namespace apfel {

int defaultThreadCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace apfel
