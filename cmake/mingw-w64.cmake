# Cross toolchain: 64-bit Windows with Debian's mingw-w64 (POSIX thread model).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)
find_program(CMAKE_C_COMPILER NAMES ${vn_mingw_triple}-gcc-posix ${vn_mingw_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${vn_mingw_triple}-g++-posix ${vn_mingw_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${vn_mingw_triple}-windres)
