# The watcher's D-Bus sources, on the session bus through sd-bus: GNOME's idle monitor, GNOME's
# session manager's inhibit flag and the org.freedesktop.ScreenSaver service. Included by this
# folder's CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

# The ScreenSaver callers' inhibits alone, for their unit tests.
add_library(vellomar_screensaver_inhibits STATIC ${CMAKE_CURRENT_LIST_DIR}/screensaver_inhibits.cpp)
target_include_directories(vellomar_screensaver_inhibits PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_library(vellomar_idle_dbus STATIC
  ${CMAKE_CURRENT_LIST_DIR}/session_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gnome_idle_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gnome_session_inhibit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screensaver_service.cpp)
target_link_libraries(vellomar_idle_dbus PUBLIC vellomar_screensaver_inhibits vellomar_event_loop PkgConfig::LIBSYSTEMD)
