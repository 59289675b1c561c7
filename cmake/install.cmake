# Install rules and the Debian package. Included from the top-level
# CMakeLists.txt once the program targets exist.
include(GNUInstallDirs)

# The installed data folder the program falls back on (after the folder found
# beside the running program, which makes a relocated tree work).
set(KALDERUN_INSTALLED_DATA "${CMAKE_INSTALL_FULL_DATADIR}/kalderun")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/data_path.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "KALDERUN_INSTALLED_DATA=\"${KALDERUN_INSTALLED_DATA}\"")
