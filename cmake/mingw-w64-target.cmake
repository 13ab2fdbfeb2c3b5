# What both Windows toolchains share: the target, where its headers and
# libraries are, and Wine to run what the build made.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(vn_mingw_triple x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH /usr/${vn_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Cross-built tests run under Wine, in a prefix of their own, as an
# unprivileged user (see the script).
cmake_path(SET vn_wine_exec NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-exec")
set(CMAKE_CROSSCOMPILING_EMULATOR ${vn_wine_exec})
