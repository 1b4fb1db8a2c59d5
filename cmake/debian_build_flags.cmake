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

# Debian 12's dpkg (1.21) predates the hardening features stackclash and branch, which later
# versions put in hardening=+all on amd64; their flags are added here so that hardening-check,
# which asks for both, passes.
function(vellomar_append_newer_hardening variable)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(FIND "${${variable}}" "${flag}" at)
    if(at EQUAL -1)
      string(APPEND ${variable} " ${flag}")
    endif()
  endforeach()
  set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

vellomar_append_dpkg_buildflags(CMAKE_C_FLAGS CFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_C_FLAGS CPPFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_CXX_FLAGS CXXFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_CXX_FLAGS CPPFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_EXE_LINKER_FLAGS LDFLAGS)
vellomar_append_dpkg_buildflags(CMAKE_SHARED_LINKER_FLAGS LDFLAGS)
vellomar_append_newer_hardening(CMAKE_C_FLAGS)
vellomar_append_newer_hardening(CMAKE_CXX_FLAGS)
