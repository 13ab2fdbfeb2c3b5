# Cross toolchain: 64-bit Windows with Debian's clang, on the C runtime,
# libstdc++ and libgcc of Debian's mingw-w64 GCC (POSIX thread model), linked
# by LLVM's lld. Left to itself, clang would take the host's C++ headers from
# /usr/include, so the toolchain names every folder.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)
find_program(CMAKE_C_COMPILER NAMES clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++ REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${vn_mingw_triple})
set(CMAKE_CXX_COMPILER_TARGET ${vn_mingw_triple})
# The mingw-w64 C runtime: headers in include/, import and start-up
# libraries in lib/.
set(CMAKE_SYSROOT /usr/${vn_mingw_triple})

# GCC's own folder holds libstdc++ (headers and library) and libgcc; asking the
# GCC driver keeps this right when Debian moves to another GCC version.
find_program(vn_mingw_gcc NAMES ${vn_mingw_triple}-gcc-posix REQUIRED)
execute_process(COMMAND ${vn_mingw_gcc} -print-libgcc-file-name
                OUTPUT_VARIABLE vn_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET vn_libgcc PARENT_PATH vn_gcc_dir)
set(vn_libstdcxx_includes "")
foreach(dir include/c++ include/c++/${vn_mingw_triple} include/c++/backward)
  string(APPEND vn_libstdcxx_includes " -stdlib++-isystem ${vn_gcc_dir}/${dir}")
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${vn_libstdcxx_includes}")
# LLVM's linker: mingw-w64's ld warns, once per object, that the type names
# clang emits (pick any copy) and those in GCC's libstdc++ (copies of the same
# size) differ in size, which buries any warning that matters; lld takes
# either copy silently.
find_program(vn_lld NAMES ld.lld REQUIRED)
# -pthread links winpthread, which libgcc's thread-local storage (POSIX thread
# model) needs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${vn_gcc_dir} -pthread -fuse-ld=lld")
