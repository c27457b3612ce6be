# mkvmux's timing held to real readers: H.264 Annex-B streams from libx264
# at its defaults (B-frames) at 30, 30000/1001 and 25 fps are muxed by
# mkvmux, one of them with an Opus tone; mediainfo must report their frame
# rates, no delay and their frame counts, and Chromium must show frame k at
# k / rate s, from the first, and the one muxed with sound at its own time.
if(TARGET mkvmux)
  add_executable(conformance_timing_streams
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/timing/timing_streams.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/generator/json_writer.cpp)
  # libx264 through the mkvmux tests' fixture encoder.
  target_link_libraries(conformance_timing_streams PRIVATE mkvmux_test_support)

  set(CONFORMANCE_TIMING ${CONFORMANCE_DIR}/mkvmux-timing)
  file(MAKE_DIRECTORY ${CONFORMANCE_TIMING})
  add_test(NAME conformance_timing_streams
    COMMAND conformance_timing_streams ${CONFORMANCE_TIMING})
  set_tests_properties(conformance_timing_streams PROPERTIES
    TIMEOUT 120 FIXTURES_SETUP conformance_timing_streams)
  foreach(stream bframes ntsc pal)
    add_test(NAME conformance_timing_mux_${stream} COMMAND mkvmux --quiet
      --plugin $<TARGET_FILE:matroskaenc> -o ${CONFORMANCE_TIMING}/${stream}.mkv
      ${CONFORMANCE_TIMING}/${stream}.h264)
    set_tests_properties(conformance_timing_mux_${stream} PROPERTIES TIMEOUT 120
      FIXTURES_REQUIRED conformance_timing_streams FIXTURES_SETUP conformance_timing_files)
  endforeach()
  add_test(NAME conformance_timing_mux_bframes_audio COMMAND mkvmux --quiet
    --plugin $<TARGET_FILE:matroskaenc> -o ${CONFORMANCE_TIMING}/bframes_audio.mkv
    ${CONFORMANCE_TIMING}/bframes_audio.h264 ${CONFORMANCE_TIMING}/tone.opus)
  set_tests_properties(conformance_timing_mux_bframes_audio PROPERTIES TIMEOUT 120
    FIXTURES_REQUIRED conformance_timing_streams FIXTURES_SETUP conformance_timing_files)
  set(CONFORMANCE_TIMING_OPTIONS)
  if(MATROSKAENC_SANITIZE)
    set(CONFORMANCE_TIMING_OPTIONS --no-browser)
  endif()
  conformance_reader_test(conformance_mkvmux_timing conformance_timing_files
    mkvmux_timing_check.js ${CONFORMANCE_TIMING_OPTIONS} ${CONFORMANCE_TIMING})
  set_tests_properties(conformance_mkvmux_timing PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
