# A WebM file streamed by `mkvmux --format webm --demo -` and played through a
# MediaSource in Chromium while it arrives.
if(TARGET mkvmux AND NOT MATROSKAENC_SANITIZE AND COMMAND conformance_reader_test)
  # No fixture: the test makes its own file.
  conformance_reader_test(conformance_mkvmux_stream mkvmux_stream mkvmux_stream_check.js
    $<TARGET_FILE:mkvmux> $<TARGET_FILE:matroskaenc>)
  set_tests_properties(conformance_mkvmux_stream PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
