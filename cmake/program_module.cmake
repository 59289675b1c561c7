# kalderun_add_module(NAME SOURCES...): one of the program's own modules, a
# shared object opened with dlopen (src/pc/program_module.h). It lies beside
# the program in the build tree (installed in lib/kalderun, cmake/install.cmake)
# and only its entry is seen from outside: the libraries it links stay inside.
function(kalderun_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
    ${PROJECT_BINARY_DIR} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
endfunction()
