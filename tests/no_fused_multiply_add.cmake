# Fails when one of FILES (paths separated by "|") uses a fused multiply-add operation of
# Highway or of the standard library.
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no such file: ${file}")
  endif()
  file(READ "${file}" text)
  string(REGEX MATCH "((Neg)?Mul(Add|Sub)|std::fma)[^a-zA-Z]" found "${text}")
  if(found)
    message(FATAL_ERROR "${file}: ${found}")
  endif()
endforeach()
