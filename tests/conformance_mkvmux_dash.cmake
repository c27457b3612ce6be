# `mkvmux --dash` held to real DASH players: two VP9 renditions, Opus and
# SRT subtitles become a presentation that dash.js and shaka-player (from
# package-lock.json) play to the end and seek in, in Chromium and Firefox,
# showing the side-car WebVTT cues at their times; and a long VP9 stream
# one that they start, seek to its end in and finish.
if(TARGET mkvmux)
  add_executable(conformance_dash_streams
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/dash/dash_streams.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/json_writer.cpp)
  target_link_libraries(conformance_dash_streams PRIVATE mkvmux_test_support)

  set(CONFORMANCE_DASH ${CONFORMANCE_DIR}/mkvmux-dash)
  file(MAKE_DIRECTORY ${CONFORMANCE_DASH}/inputs)
  add_test(NAME conformance_dash_streams
    COMMAND conformance_dash_streams ${CONFORMANCE_DASH}/inputs)
  set_tests_properties(conformance_dash_streams PROPERTIES
    TIMEOUT 120 FIXTURES_SETUP conformance_dash_streams)
  set(DASH_INPUTS ${CONFORMANCE_DASH}/inputs)
  add_test(NAME conformance_dash_mux COMMAND mkvmux --quiet
    --plugin $<TARGET_FILE:matroskaenc> --dash ${CONFORMANCE_DASH}/presentation
    ${DASH_INPUTS}/high.ivf ${DASH_INPUTS}/low.ivf ${DASH_INPUTS}/audio.opus --language eng
    ${DASH_INPUTS}/subs.srt --language eng)
  add_test(NAME conformance_dash_mux_long COMMAND mkvmux --quiet
    --plugin $<TARGET_FILE:matroskaenc> --dash ${CONFORMANCE_DASH}/long ${DASH_INPUTS}/long.ivf)
  set_tests_properties(conformance_dash_mux conformance_dash_mux_long PROPERTIES TIMEOUT 120
    FIXTURES_REQUIRED conformance_dash_streams FIXTURES_SETUP conformance_dash_files)
  if(NOT MATROSKAENC_SANITIZE)
    conformance_reader_test(conformance_mkvmux_dash "conformance_dash_files;conformance_node_packages"
      mkvmux_dash_check.js ${CONFORMANCE_DASH}/presentation ${CONFORMANCE_DASH}/long
      ${DASH_INPUTS}/dash.json ${CONFORMANCE_NODE_PACKAGES}/node_modules)
    set_tests_properties(conformance_mkvmux_dash PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE
      ENVIRONMENT NODE_PATH=${CONFORMANCE_NODE_PACKAGES}/node_modules)
  endif()
endif()
