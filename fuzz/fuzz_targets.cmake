# The fuzz targets (fuzz/<name>_fuzzer.cpp, seeds in fuzz/corpus/<name>/,
# inputs that once failed in fuzz/regressions/<name>/) and the replay
# runner that builds each of them without libFuzzer. Included by
# fuzz/CMakeLists.txt and by the test suite.
set(MATROSKAENC_FUZZ_TARGETS
  utf8_to_utfstring
  xiph_private
  avc_config
  flac_private
  wave_bitmap
  ssa_packet
  dvd_subtitle_duration
  opus_head
  av1_config
  av1_temporal_unit
  hevc_config
  vp9_features
  plugin)
set(MATROSKAENC_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# The targets of mkvmux's readers and the bitstream parsers they share
# (fuzz/mkvmux_<name>_fuzzer.cpp), built from the tool's input sources
# instead of the plug-in.
set(MKVMUX_FUZZ_TARGETS
  mkvmux_input
  mkvmux_annex_b
  mkvmux_frame_headers)
# Those sources, and the libraries they need, into `out`.
function(mkvmux_fuzz_input_sources out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mkvmux/inputs/*.cpp)
  list(APPEND sources ${CMAKE_SOURCE_DIR}/tools/mkvmux/media_time.cpp
    ${CMAKE_SOURCE_DIR}/tools/mkvmux/report.cpp ${CMAKE_SOURCE_DIR}/codecs/codec_tags.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# <name>_replay: the target with a main() that feeds it files and folders.
function(matroskaenc_add_fuzz_replay name)
  add_executable(${name}_replay
    ${MATROSKAENC_FUZZ_DIR}/${name}_fuzzer.cpp ${MATROSKAENC_FUZZ_DIR}/replay_main.cpp)
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${name}_replay PRIVATE ${ARGN})
endfunction()
