# Install rules and the Debian package. Included from the top-level
# CMakeLists.txt once the program targets exist.
#
#   cmake --install build/release --prefix /tmp/x    (DESTDIR works as usual)
#   cpack --preset deb                               (build/package/kalderun_*.deb)
include(GNUInstallDirs)

# The installed data folder the program falls back on (after the folder found
# beside the running program, which makes a relocated tree work), as a
# generated header: only the data search is compiled again when it changes.
set(KALDERUN_INSTALLED_DATA "${CMAKE_INSTALL_FULL_DATADIR}/kalderun")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/kalderun_installed_data.h
  CONTENT "// Made by cmake/install.cmake.\n#define KALDERUN_INSTALLED_DATA \"@KALDERUN_INSTALLED_DATA@\"\n"
  @ONLY)
target_include_directories(kalderun_settings INTERFACE ${PROJECT_BINARY_DIR}/generated)

# Programs.
install(TARGETS kalderun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program's modules (the sheets' drawing, the XML formats, the
# SHA-256), where it looks for them: ../lib/kalderun from its own folder
# (the same below every prefix, as Debian keeps a package's private
# modules).
install(TARGETS kalderun-sheets kalderun-xml kalderun-sha256 kalderun-screen kalderun-http LIBRARY DESTINATION lib/kalderun)
if(TARGET kalderun-navdata)
  install(TARGETS kalderun-navdata RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The bundled data; the database only once it is in the tree.
set(kalderun_data_files
  ${PROJECT_SOURCE_DIR}/data/VOR.DAT
  ${PROJECT_SOURCE_DIR}/data/AIRPORT.DAT
  ${PROJECT_SOURCE_DIR}/data/README.md
  ${PROJECT_SOURCE_DIR}/data/us-states.geojson)
if(EXISTS ${PROJECT_SOURCE_DIR}/data/navdata.sqlite)
  list(APPEND kalderun_data_files ${PROJECT_SOURCE_DIR}/data/navdata.sqlite)
endif()
install(FILES ${kalderun_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/kalderun)
# kalderun serve's page, found beside the data (Leaflet comes from Debian's
# libjs-leaflet).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kalderun/web)

# Manual pages, compressed at build time as Debian installs them.
set(kalderun_man_pages kalderun.1 kalderun-navdata.1)
set(kalderun_man_outputs "")
foreach(page IN LISTS kalderun_man_pages)
  set(out ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND kalderun_man_outputs ${out})
endforeach()
add_custom_target(kalderun_man_pages ALL DEPENDS ${kalderun_man_outputs})
install(FILES ${kalderun_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Bash completion, loaded on demand by the command's name.
foreach(command kalderun kalderun-navdata)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/${command}.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
endforeach()

# The README and the data's sources and licence notes.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME README.data.md)
# The Debian package. Its dependencies come from the libraries the programs
# link (dpkg-shlibdeps), so they follow the build; the briefing sheet's font
# is found at run time, so it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalderun)
set(CPACK_PACKAGE_VENDOR "KALDERUN")
set(CPACK_PACKAGE_CONTACT "KALDERUN maintainers <kalderun@localhost>" CACHE STRING
  "Maintainer named in the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "sectional chart, grid cell, nearest VOR stations and airports of a target")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "For a latitude and longitude, KALDERUN names the aeronautical sectional chart\n\
and the 15-minute grid cell that hold the target, draws the cell, gives the\n\
distance and bearing from the three nearest VOR stations and lists the\n\
airports within a radius. An 80 x 25 console program; 'kalderun locate'\n\
gives the same answer for scripts (text, JSON Lines or CSV).\n\
The package holds the bundled navigation data for the contiguous United\n\
States and the tool that rebuilds it. It is an aid to planning, not a means\n\
of navigation.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libjs-leaflet")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/package)
include(CPack)
