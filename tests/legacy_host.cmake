# A host of its own that defines only the required host services (none of
# the stand-in host library): the built module must load and work in it.
add_executable(legacy_host_test ${CMAKE_CURRENT_SOURCE_DIR}/legacy_host/legacy_host_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/ebml_reader.cpp)
target_include_directories(legacy_host_test PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(legacy_host_test PRIVATE PkgConfig::MATROSKA GTest::gtest_main ${CMAKE_DL_LIBS})
target_compile_definitions(legacy_host_test PRIVATE
  MATROSKAENC_PLUGIN_PATH="$<TARGET_FILE:matroskaenc>")
set_target_properties(legacy_host_test PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(legacy_host_test matroskaenc)
gtest_discover_tests(legacy_host_test DISCOVERY_TIMEOUT 60)
