# mkvmux: the unit tests link the tool's readers (mkvmux_core); the
# end-to-end tests run the built program and read its output back.
if(TARGET mkvmux_test)
  if(TARGET mkvmux)
    target_link_libraries(mkvmux_test PRIVATE mkvmux_core)
    target_compile_definitions(mkvmux_test PRIVATE MKVMUX_PATH="$<TARGET_FILE:mkvmux>")
    add_dependencies(mkvmux_test mkvmux)
  else()
    target_compile_definitions(mkvmux_test PRIVATE MKVMUX_NOT_BUILT)
  endif()
endif()
