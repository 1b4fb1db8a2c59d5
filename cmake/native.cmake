# Linux: the headless capture tool, the tests and the benchmarks.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)

# OSMesa carries its own GL entry points. It is linked before GLU so that GLU's matrix calls
# resolve to OSMesa's rather than to the dispatching libGL that GLU itself depends on.
add_library(vellomar_offscreen STATIC
  src/platform/offscreen/offscreen_platform.cpp
  src/platform/offscreen/png_file.cpp
)
target_include_directories(vellomar_offscreen PUBLIC src)
target_link_libraries(vellomar_offscreen PUBLIC PkgConfig::OSMESA PkgConfig::GLU PkgConfig::PNG Threads::Threads)

find_package(Threads REQUIRED)
target_link_libraries(vellomar_core PUBLIC PkgConfig::OSMESA PkgConfig::GLU Threads::Threads)

add_executable(vellomar-capture
  src/platform/offscreen/capture_options.cpp
  src/platform/offscreen/capture_main.cpp
)
target_link_libraries(vellomar-capture PRIVATE vellomar_offscreen vellomar_host vellomar_core vellomar_offscreen)

enable_testing()
add_subdirectory(tests)
add_subdirectory(bench)
