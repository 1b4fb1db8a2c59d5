# Debian's hardening flags, as dpkg-buildflags gives them to a package build: stack protector,
# _FORTIFY_SOURCE, full RELRO with BIND_NOW (PIE is the compiler's default on Debian). The tests
# and the package share one build, so every target gets them.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(vellomar_append_dpkg_buildflags variable name)
  # Run from the source folder: -ffile-prefix-map maps that folder to "." in the debug info.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${${variable}} ${flags}" PARENT_SCOPE)
endfunction()

vellomar_append_dpkg_buildflags(CMAKE_C_FLAGS CFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_C_FLAGS CPPFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_CXX_FLAGS CXXFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_CXX_FLAGS CPPFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_EXE_LINKER_FLAGS LDFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_SHARED_LINKER_FLAGS LDFLAGS)
