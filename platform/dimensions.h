// The sizes of the screens the program draws on, named once for every part.
#pragma once

namespace apfel {

// The graphics screen: 640 x 480 pixels, 16 colours.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// The text screen: 80 columns x 25 rows. The graphics screen holds 80 x 30 text cells.
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

}  // namespace apfel
