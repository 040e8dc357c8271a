# What `cmake --install` puts where, and the Debian package that CPack makes of it
# (`make package`, or `cpack -G DEB` in the build folder).

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The programs: the two front-ends, and the converter once it is built.
foreach(program tilemap13 tilemap13-headless tilemap13-convert)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The examples that a first start from the desktop menu copies into ~/tilemap13/.
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/tiles.gif
  ${PROJECT_SOURCE_DIR}/examples/tedata.dat
  ${PROJECT_SOURCE_DIR}/examples/demo.script
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tilemap13/examples)

# The desktop menu's entry and its icon (a corner of the example map, 64 x 64).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tilemap13.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tilemap13.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The documents Debian asks for, and the guide with its pictures. The changelog is
# compressed with gzip -n, which leaves out the time stamp and the file name.
set(CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG_GZ}
  COMMAND sh -c "gzip -n -9 -c '${CMAKE_CURRENT_LIST_DIR}/changelog' >'${CHANGELOG_GZ}'"
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${CHANGELOG_GZ})
set(DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tilemap13)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CHANGELOG_GZ} ${PROJECT_SOURCE_DIR}/docs/guide.md
  DESTINATION ${DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${DOC_DIR} OPTIONAL
  FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilemap13)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tilemap13 developers")
set(CPACK_PACKAGE_CONTACT "tilemap13 developers <tilemap13@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile-map editor for the 256-colour mode of a DOS PC")
# Debian's tools show the description on 80-column terminals: lines of at most 72.
set(CPACK_PACKAGE_DESCRIPTION
  "tilemap13 edits tile maps on an emulated DOS PC in its 320 x 200,
256-colour mode, shown in a window. It imports a GIF87a image as its
tileset, paints the map with two mouse-button brushes (tile, palette
bank, horizontal and vertical flip) and saves it as a C array of 16-bit
map entries for a console toolchain. tilemap13-headless runs the same
editor without a window, driven by a script; tilemap13-convert turns PNG
pictures into tilesets and moves maps to and from Tiled and binary or
header files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's status bar and help card load DejaVu Sans Mono by its path, which
# dpkg-shlibdeps cannot see; the libraries' packages come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
