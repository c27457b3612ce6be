# Conformance: files written through the plug-in module, checked by readers
# nobody here wrote (mediainfo; Chromium for the WebM files).
pkg_check_modules(CONFORMANCE_CODECS REQUIRED IMPORTED_TARGET vpx vorbisenc vorbis ogg flac x264)

file(GLOB CONFORMANCE_GENERATOR_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/*.cpp)
add_executable(conformance_generator ${CONFORMANCE_GENERATOR_SOURCES})
target_link_libraries(conformance_generator PRIVATE matroskaenc_test_support
  PkgConfig::CONFORMANCE_CODECS)

set(CONFORMANCE_DIR ${CMAKE_BINARY_DIR}/conformance)
set(CONFORMANCE_FILES ${CONFORMANCE_DIR}/files)
set(CONFORMANCE_ARTEFACTS ${CONFORMANCE_DIR}/artefacts)
set(CONFORMANCE_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/conformance)
file(MAKE_DIRECTORY ${CONFORMANCE_FILES} ${CONFORMANCE_ARTEFACTS})

add_test(NAME conformance_generate COMMAND conformance_generator ${CONFORMANCE_FILES})
set_tests_properties(conformance_generate PROPERTIES
  TIMEOUT 300 FIXTURES_SETUP conformance_files)
