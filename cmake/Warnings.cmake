# Warnings as an interface target that every project target links.
add_library(apfel_warnings INTERFACE)
target_compile_options(apfel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
