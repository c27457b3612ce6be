# Colour: streams that state HDR and full-range colour muxed by mkvmux, the
# files read by mediainfo (colour primaries, transfer, matrix, range,
# mastering display, light levels) and played by Chromium (the colour space
# of the frames it shows).
if(TARGET mkvmux AND COMMAND conformance_reader_test)
  add_executable(conformance_colour_streams
    ${CMAKE_CURRENT_SOURCE_DIR}/conformance/colour/colour_streams.cpp)
  target_link_libraries(conformance_colour_streams PRIVATE mkvmux_test_support)

  set(CONFORMANCE_COLOUR ${CONFORMANCE_DIR}/colour)
  file(MAKE_DIRECTORY ${CONFORMANCE_COLOUR})
  add_test(NAME conformance_colour_streams
    COMMAND conformance_colour_streams ${CONFORMANCE_COLOUR})
  set_tests_properties(conformance_colour_streams PROPERTIES
    TIMEOUT 300 FIXTURES_SETUP conformance_colour_streams)
  foreach(pair "hdr10.hevc;hdr10.mkv" "av1-pq.ivf;av1-pq.webm"
               "vp9-bt709-full.ivf;vp9-bt709-full.webm")
    list(GET pair 0 input)
    list(GET pair 1 output)
    add_test(NAME conformance_colour_mux_${output} COMMAND mkvmux --quiet
      --plugin $<TARGET_FILE:matroskaenc> -o ${CONFORMANCE_COLOUR}/${output}
      ${CONFORMANCE_COLOUR}/${input})
    set_tests_properties(conformance_colour_mux_${output} PROPERTIES TIMEOUT 120
      FIXTURES_REQUIRED conformance_colour_streams FIXTURES_SETUP conformance_colour_files)
  endforeach()

  set(CONFORMANCE_COLOUR_FIXTURES conformance_colour_files)
  set(CONFORMANCE_COLOUR_OPTIONS)
  if(MATROSKAENC_SANITIZE)
    set(CONFORMANCE_COLOUR_OPTIONS --no-browser)
  endif()
  conformance_reader_test(conformance_colour "${CONFORMANCE_COLOUR_FIXTURES}"
    colour_check.js ${CONFORMANCE_COLOUR_OPTIONS} ${CONFORMANCE_COLOUR})
  set_tests_properties(conformance_colour PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
