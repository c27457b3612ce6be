# cmake --install into a fresh prefix gives a working P/bin/mkvmux.
if(TARGET mkvmux)
  add_test(NAME mkvmux_install COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/mkvmux_install_check.sh
    ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_LIBDIR})
  set_tests_properties(mkvmux_install PROPERTIES TIMEOUT 120)
endif()
