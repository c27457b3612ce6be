# A WebM file streamed by `mkvmux --demo -` and played through a
# MediaSource in Chromium while it arrives. It needs the plug-in to write
# outputs that cannot seek as live files, which lands separately: until
# then the test is disabled.
if(TARGET mkvmux AND NOT MATROSKAENC_SANITIZE AND COMMAND conformance_reader_test)
  conformance_reader_test(conformance_mkvmux_stream conformance_files mkvmux_stream_check.js
    $<TARGET_FILE:mkvmux> $<TARGET_FILE:matroskaenc>)
  set_tests_properties(conformance_mkvmux_stream PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
    DISABLED TRUE)
endif()
