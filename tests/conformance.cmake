# Conformance: files written through the plug-in module, checked by readers
# nobody here wrote (mediainfo; Chromium and Firefox for the WebM files and
# the Matroska files they decode).
file(GLOB CONFORMANCE_GENERATOR_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/*.cpp)
add_executable(conformance_generator ${CONFORMANCE_GENERATOR_SOURCES})
target_link_libraries(conformance_generator PRIVATE matroskaenc_test_support synthetic_media)

# The schema check of the test support, for files written elsewhere.
add_executable(schema_check_files ${CMAKE_CURRENT_SOURCE_DIR}/conformance/schema/schema_check_files.cpp)
target_link_libraries(schema_check_files PRIVATE matroskaenc_test_support)

set(CONFORMANCE_DIR ${CMAKE_BINARY_DIR}/conformance)
set(CONFORMANCE_FILES ${CONFORMANCE_DIR}/files)
set(CONFORMANCE_ARTEFACTS ${CONFORMANCE_DIR}/artefacts)
set(CONFORMANCE_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/conformance)
set(CONFORMANCE_NODE_PACKAGES ${CONFORMANCE_DIR}/node)
file(MAKE_DIRECTORY ${CONFORMANCE_FILES} ${CONFORMANCE_ARTEFACTS})

add_test(NAME conformance_generate COMMAND conformance_generator ${CONFORMANCE_FILES})
set_tests_properties(conformance_generate PROPERTIES
  TIMEOUT 300 FIXTURES_SETUP conformance_files)

# The readers' checks are Node.js scripts; without Node they fail and say so.
find_program(CONFORMANCE_NODE NAMES node nodejs)
function(conformance_reader_test name fixture script)
  if(CONFORMANCE_NODE)
    add_test(NAME ${name} COMMAND ${CONFORMANCE_NODE} ${CONFORMANCE_SCRIPTS}/${script} ${ARGN})
  else()
    add_test(NAME ${name} COMMAND sh -c
      "echo '${name}: Node.js (node) was not found; install it with MATROSKAENC_WITH_READERS=1 scripts/install-deps.sh' >&2; exit 1")
  endif()
  if(fixture)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixture}")
  endif()
endfunction()

conformance_reader_test(conformance_mediainfo conformance_files mediainfo_check.js
  ${CONFORMANCE_FILES})
set_tests_properties(conformance_mediainfo PROPERTIES TIMEOUT 300)

# The browser plays the files once, in the normal build: a sanitizer build
# writes the same bytes.
if(NOT MATROSKAENC_SANITIZE)
  conformance_reader_test(conformance_browser conformance_files browser_check.js
    ${CONFORMANCE_FILES} ${CONFORMANCE_ARTEFACTS})
  set_tests_properties(conformance_browser PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

  # Firefox is driven with puppeteer-core, installed into the build tree
  # from tests/conformance/package-lock.json.
  conformance_reader_test(conformance_node_packages "" install_node_packages.js
    ${CONFORMANCE_NODE_PACKAGES})
  set_tests_properties(conformance_node_packages PROPERTIES
    TIMEOUT 300 FIXTURES_SETUP conformance_node_packages)
  conformance_reader_test(conformance_firefox "conformance_files;conformance_node_packages"
    browser_check.js --browser firefox ${CONFORMANCE_FILES} ${CONFORMANCE_ARTEFACTS}/firefox)
  set_tests_properties(conformance_firefox PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE
    ENVIRONMENT NODE_PATH=${CONFORMANCE_NODE_PACKAGES}/node_modules)
endif()

# The command-line host's demo files, held to mediainfo and the browsers.
if(TARGET mkvmux)
  set(CONFORMANCE_DEMO ${CONFORMANCE_DIR}/mkvmux-demo)
  file(MAKE_DIRECTORY ${CONFORMANCE_DEMO})
  foreach(kind webm mkv)
    add_test(NAME conformance_mkvmux_demo_${kind} COMMAND mkvmux --quiet
      --plugin $<TARGET_FILE:matroskaenc> --demo ${CONFORMANCE_DEMO}/demo.${kind})
    set_tests_properties(conformance_mkvmux_demo_${kind} PROPERTIES
      TIMEOUT 120 FIXTURES_SETUP conformance_mkvmux_demo)
  endforeach()
  # The demo's files keep the format's schema.
  add_test(NAME conformance_mkvmux_demo_schema COMMAND schema_check_files
    ${CONFORMANCE_DEMO}/demo.webm ${CONFORMANCE_DEMO}/demo.mkv)
  set_tests_properties(conformance_mkvmux_demo_schema PROPERTIES
    TIMEOUT 120 FIXTURES_REQUIRED conformance_mkvmux_demo)
  # The demo shows the conformance files' picture, which their manifest
  # describes.
  set(CONFORMANCE_DEMO_OPTIONS --picture ${CONFORMANCE_FILES})
  set(CONFORMANCE_DEMO_FIXTURES conformance_mkvmux_demo conformance_files)
  if(MATROSKAENC_SANITIZE)
    set(CONFORMANCE_DEMO_OPTIONS --no-browser)
    set(CONFORMANCE_DEMO_FIXTURES conformance_mkvmux_demo)
  else()
    list(APPEND CONFORMANCE_DEMO_FIXTURES conformance_node_packages)
  endif()
  conformance_reader_test(conformance_mkvmux_demo "${CONFORMANCE_DEMO_FIXTURES}"
    mkvmux_demo_check.js ${CONFORMANCE_DEMO_OPTIONS} ${CONFORMANCE_ARTEFACTS}/mkvmux-demo
    ${CONFORMANCE_DEMO}/demo.webm ${CONFORMANCE_DEMO}/demo.mkv)
  set_tests_properties(conformance_mkvmux_demo PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE
    ENVIRONMENT NODE_PATH=${CONFORMANCE_NODE_PACKAGES}/node_modules)
endif()

# Recordings cut short by a killed host and repaired by mkvmux, held to
# mediainfo and the browsers.
if(TARGET mkvmux)
  set(CONFORMANCE_CUT_RECORDINGS ${CONFORMANCE_DIR}/mkvmux-cut-recordings)
  file(MAKE_DIRECTORY ${CONFORMANCE_CUT_RECORDINGS})
  add_test(NAME conformance_mkvmux_cut_recordings COMMAND mkvmux_cut_recording_test)
  set_tests_properties(conformance_mkvmux_cut_recordings PROPERTIES
    TIMEOUT 300 FIXTURES_SETUP conformance_mkvmux_cut_recordings
    ENVIRONMENT MKVMUX_CUT_RECORDINGS=${CONFORMANCE_CUT_RECORDINGS})
  if(MATROSKAENC_SANITIZE)
    set(CONFORMANCE_REPAIR_OPTIONS --no-browser)
    set(CONFORMANCE_REPAIR_FIXTURES conformance_mkvmux_cut_recordings)
  else()
    set(CONFORMANCE_REPAIR_OPTIONS --picture ${CONFORMANCE_FILES})
    set(CONFORMANCE_REPAIR_FIXTURES
      conformance_mkvmux_cut_recordings conformance_files conformance_node_packages)
  endif()
  conformance_reader_test(conformance_mkvmux_repair "${CONFORMANCE_REPAIR_FIXTURES}"
    mkvmux_repair_check.js ${CONFORMANCE_REPAIR_OPTIONS}
    ${CONFORMANCE_ARTEFACTS}/mkvmux-repair ${CONFORMANCE_CUT_RECORDINGS})
  set_tests_properties(conformance_mkvmux_repair PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE
    ENVIRONMENT NODE_PATH=${CONFORMANCE_NODE_PACKAGES}/node_modules)
endif()
