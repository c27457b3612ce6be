# mkvmux: the unit tests link the tool's readers (mkvmux_core); the
# end-to-end tests run the built program and read its output back. Every
# tests/mkvmux*_test.cpp is such a test; the ones beside mkvmux_test share
# the harness of tests/support/mkvmux/.
file(GLOB MKVMUX_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/mkvmux*_test.cpp)
if(TARGET mkvmux)
  file(GLOB MKVMUX_HARNESS_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/support/mkvmux/*.cpp)
  # Encoders of today's codecs make the fixtures.
  pkg_check_modules(MKVMUX_FIXTURE_CODECS REQUIRED IMPORTED_TARGET x265 aom opus)
  add_library(mkvmux_test_support STATIC ${MKVMUX_HARNESS_SOURCES})
  # The tests write Ogg and Vorbis fixtures of their own.
  pkg_check_modules(MKVMUX_TEST_CODECS REQUIRED IMPORTED_TARGET ogg vorbis vorbisenc)
  target_link_libraries(mkvmux_test_support PUBLIC matroskaenc_test_support mkvmux_core
    synthetic_media PkgConfig::MKVMUX_TEST_CODECS PkgConfig::MKVMUX_FIXTURE_CODECS)
  target_compile_definitions(mkvmux_test_support PUBLIC MKVMUX_PATH="$<TARGET_FILE:mkvmux>")
  add_dependencies(mkvmux_test_support mkvmux)
endif()
foreach(source ${MKVMUX_TESTS})
  get_filename_component(name ${source} NAME_WE)
  if(TARGET mkvmux)
    target_link_libraries(${name} PRIVATE mkvmux_test_support)
  else()
    target_compile_definitions(${name} PRIVATE MKVMUX_NOT_BUILT)
  endif()
endforeach()
