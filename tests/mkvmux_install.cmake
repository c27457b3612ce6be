# cmake --install into a fresh prefix gives a working P/bin/mkvmux.
if(TARGET mkvmux)
  # The host it builds from pkg-config's flags is built as the libraries were.
  set(MKVMUX_INSTALL_HOST_FLAGS "")
  if(MATROSKAENC_SANITIZE)
    set(MKVMUX_INSTALL_HOST_FLAGS "-fsanitize=${MATROSKAENC_SANITIZE}")
  endif()
  add_test(NAME mkvmux_install COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/mkvmux_install_check.sh
    ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_C_COMPILER} "${MKVMUX_INSTALL_HOST_FLAGS}")
  set_tests_properties(mkvmux_install PROPERTIES TIMEOUT 120)
endif()
