// The exit statuses of both programs.
#pragma once

namespace apfel {

inline constexpr int kExitOk = 0;
// apfel-render: the program's fatal error ("Overflow"), or output that could not be written.
inline constexpr int kExitFatal = 1;
// The viewer: it kept its pictures but could not save every one.
inline constexpr int kExitNotAllSaved = 1;
// Bad arguments: what is wrong is said before anything is done.
inline constexpr int kExitUsage = 2;

}  // namespace apfel
