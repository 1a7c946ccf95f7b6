# Tests of the skin generator. A fixture draws the skin into the build folder once; the checks read it.
set(skin_content_dir ${CMAKE_CURRENT_BINARY_DIR}/skin-content)
add_executable(skin_content_tests ${CMAKE_CURRENT_LIST_DIR}/skin_manifest_test.cpp)
target_link_libraries(skin_content_tests PRIVATE gen_skin PkgConfig::CAIRO GTest::gtest_main)
target_compile_definitions(skin_content_tests PRIVATE
  SKIN_CONTENT_DIR="${skin_content_dir}"
  SKIN_MANIFEST_FILE="${CMAKE_SOURCE_DIR}/gen/skin/manifest.tsv"
  SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
add_test(NAME skin_content_clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${skin_content_dir})
add_test(NAME skin_content_generate COMMAND plektora-gen --out ${skin_content_dir} --only skin)
set_tests_properties(skin_content_clean PROPERTIES FIXTURES_SETUP skin_content_clean)
set_tests_properties(skin_content_generate PROPERTIES FIXTURES_SETUP skin_content
                     FIXTURES_REQUIRED skin_content_clean)
gtest_discover_tests(skin_content_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES FIXTURES_REQUIRED skin_content)
