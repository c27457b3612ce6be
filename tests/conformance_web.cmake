# Web delivery: files played the way web sites play them, in Chromium and
# Firefox, over HTTP with range requests: through a MediaSource fed in
# 64 KiB pieces, by their length, seeking near the end of a 10-minute
# file, and a first seek to the end over a slow link.
if(COMMAND conformance_reader_test)
  add_executable(conformance_web_files
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/web/web_files.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/file_muxer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/manifest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/json_writer.cpp)
  target_link_libraries(conformance_web_files PRIVATE matroskaenc_test_support synthetic_media)

  set(CONFORMANCE_WEB ${CONFORMANCE_DIR}/web)
  file(MAKE_DIRECTORY ${CONFORMANCE_WEB})
  add_test(NAME conformance_web_files COMMAND conformance_web_files ${CONFORMANCE_WEB})
  set_tests_properties(conformance_web_files PROPERTIES
    TIMEOUT 300 FIXTURES_SETUP conformance_web_files)

  conformance_reader_test(conformance_web_mediainfo conformance_web_files mediainfo_check.js
    ${CONFORMANCE_WEB})
  set_tests_properties(conformance_web_mediainfo PROPERTIES TIMEOUT 300)

  # The browsers play them once, in the normal build: a sanitizer build
  # writes the same bytes.
  if(NOT MATROSKAENC_SANITIZE)
    foreach(check mse duration end_seeks first_seek)
      foreach(browser chromium firefox)
        conformance_reader_test(conformance_web_${check}_${browser}
          "conformance_web_files;conformance_node_packages" web_check.js
          --browser ${browser} --check ${check} ${CONFORMANCE_WEB})
        set_tests_properties(conformance_web_${check}_${browser} PROPERTIES
          TIMEOUT 300 RUN_SERIAL TRUE
          ENVIRONMENT NODE_PATH=${CONFORMANCE_NODE_PACKAGES}/node_modules)
      endforeach()
    endforeach()
  endif()
endif()
