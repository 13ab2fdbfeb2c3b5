# vn_test(NAME SOURCES... LIBS libs...): one GoogleTest executable, a unity
# build like every target (see the top CMakeLists.txt).
#
# Native: its cases are registered with CTest one by one, unless
# VN_TEST_WHOLE_PROGRAMS is on (the sanitizers' preset): there a process's
# start and its leak check at exit cost about a tenth of a second each, and
# one process per case cost the run five times the CPU of one per program
# (116 s against 24 s). The same cases run, in one process.
# Windows (cross build): the whole executable is one CTest test run under Wine
# by the toolchain's emulator (scripts/wine-exec); starting Wine per case would
# cost seconds each. GoogleTest exits non-zero when any case fails, and that
# exit status is the test's result. Its own code, and the test framework's,
# is optimised less than the program's (see vn_test_optimisation): the
# program's code it links is the shipped code.
option(VN_TEST_WHOLE_PROGRAMS "Register each native test program as one CTest test" OFF)

# -Og, not the exe's -O3, for the cross-built test code: -O1 already halves
# what -O3 takes to compile it, and GCC's -Og takes a fifth less again
# (clang reads -Og as -O1). -O0 is no quicker: GCC's objects grow so much
# that the build as a whole takes longer, and clang at -O0 emits a
# std::type_info::operator== of its own, which clashes with mingw-w64's
# libstdc++ at link time.
set(vn_test_optimisation -Og)

function(vn_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main GTest::gmock vn_warnings)
  if(WIN32)
    target_compile_options(${name} PRIVATE ${vn_test_optimisation})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED vn_wine_prefix
      ENVIRONMENT "VN_WINE_RUN_DIR=${VN_WINE_RUN_DIR}"
      TIMEOUT 600)
  elseif(VN_TEST_WHOLE_PROGRAMS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()

if(WIN32)
  # The test framework is test code too: optimised as the test programs are.
  foreach(framework gtest gtest_main gmock gmock_main)
    target_compile_options(${framework} PRIVATE ${vn_test_optimisation})
  endforeach()

  # One Wine prefix serves every test of a ctest run: making one takes about
  # ten seconds. The set-up test makes it afresh, the clean-up test stops its
  # Wine processes and removes it. It lives in /tmp, where the unprivileged
  # Wine user can reach it wherever the build tree is; the name is the build
  # tree's own, so two build trees never share one.
  string(MD5 vn_build_tree_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${vn_build_tree_hash}" 0 12 vn_build_tree_hash)
  set(VN_WINE_RUN_DIR "/tmp/vn-wine-tests-${vn_build_tree_hash}")
  set(vn_wine_exec "${PROJECT_SOURCE_DIR}/scripts/wine-exec")
  add_test(NAME wine_prefix_setup COMMAND ${vn_wine_exec} --setup ${VN_WINE_RUN_DIR})
  add_test(NAME wine_prefix_teardown COMMAND ${vn_wine_exec} --teardown ${VN_WINE_RUN_DIR})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP vn_wine_prefix TIMEOUT 300)
  set_tests_properties(wine_prefix_teardown PROPERTIES FIXTURES_CLEANUP vn_wine_prefix TIMEOUT 120)
endif()
