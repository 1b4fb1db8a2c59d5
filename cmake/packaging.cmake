# The Debian package, vellomar_<version>_amd64.deb, made by CPack from the install rules of the
# programs: `cpack --config build/native/CPackConfig.cmake -G DEB` (build.sh package).
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/gzip.cmake)

# Debian wants both files in the package's documentation folder; the changelog gzipped at the
# highest level without name and time, so that two builds give the same bytes.
vellomar_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog.gz changelog_gz)
add_custom_target(vellomar_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellomar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vellomar maintainers <maintainers@users.noreply.c-seed-30afe182.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "overlapping circles screen saver for XScreenSaver and Wayland")
set(CPACK_PACKAGE_DESCRIPTION
"Vellomar (additive) is an OpenGL screen saver. Forty-six circles are drawn
additively, so that the graphics card counts how many of them cover each
point; the counts become a grey picture, tinted by a slowly drifting colour
and seen from above through a camera that slowly turns.
.
The package holds the XScreenSaver hack with its description,
vellomar-xscreensaver-add, which adds it to the user's list of savers, and
vellomar-capture, which renders the saver without a display to PNG files.
In a Wayland session (sway, Hyprland, KDE Plasma) vellomar runs natively:
full screen on every output for an idle daemon such as swayidle, or on the
background layer, also behind swaylock-plugin's lock screen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_STRIP_FILES ON)
# Folders that CPack makes on its own get the mode Debian expects, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
