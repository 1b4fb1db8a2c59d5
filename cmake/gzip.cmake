include_guard(GLOBAL)
include(GNUInstallDirs)

# Makes ${CMAKE_CURRENT_BINARY_DIR}/<name> from source with `gzip -9n` (no name, no time, so that
# two builds give the same bytes) and puts its path in out_variable.
function(vellomar_gzip source name out_variable)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name})
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source} VERBATIM)
  set(${out_variable} ${output} PARENT_SCOPE)
endfunction()

# A man page of the program built in this folder, installed gzipped where man looks.
function(vellomar_install_man_page source section)
  get_filename_component(name ${source} NAME)
  vellomar_gzip(${CMAKE_CURRENT_SOURCE_DIR}/${source} ${name}.gz page)
  add_custom_target(man_page_${name} ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
