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

# <name>_replay: the target with a main() that feeds it files and folders.
function(matroskaenc_add_fuzz_replay name)
  add_executable(${name}_replay
    ${MATROSKAENC_FUZZ_DIR}/${name}_fuzzer.cpp ${MATROSKAENC_FUZZ_DIR}/replay_main.cpp)
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${name}_replay PRIVATE ${ARGN})
endfunction()
