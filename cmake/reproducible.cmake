# The same commit built with the same toolchain gives the same exe, byte for
# byte, in any folder and at any time, so a download can be checked by
# rebuilding it (scripts/release; scripts/check-reproducible tests it).

# Both linkers stamp the link time into the PE header unless told not to, and
# GNU ld's checksum covers that stamp; with the stamp zero, the checksum is
# fixed too. Windows reads neither for an exe that binds no imports.
add_link_options(LINKER:--no-insert-timestamp)

# Nothing the compiler writes (__FILE__ in an assert, debug records) names the
# folder the build ran in: sources are named from the top of the tree.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/)
# __DATE__ and __TIME__ would carry the build's clock.
add_compile_options(-Werror=date-time)
