# Tests of the sound and song generator. The fixture runs the generator once into the build folder;
# the library checks read what it wrote.
add_executable(songs_content_tests
  ${CMAKE_CURRENT_LIST_DIR}/songs_chart_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/songs_library_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/songs_music_test.cpp
)
target_link_libraries(songs_content_tests PRIVATE gen_songs library_rules play_rules kit_base GTest::gtest_main)
# The content scripts/make-content.sh writes, a second run of the generator to compare with.
target_compile_definitions(songs_content_tests PRIVATE MADE_CONTENT_DIR="${CMAKE_BINARY_DIR}/content"
                                                       GENERATOR_FILE="$<TARGET_FILE:plektora-gen>")
set(songs_content_dir ${CMAKE_CURRENT_BINARY_DIR}/songs-content)
add_test(NAME songs_content_generate COMMAND ${CMAKE_COMMAND} -E rm -rf ${songs_content_dir})
add_test(NAME songs_content_generate_run COMMAND plektora-gen --out ${songs_content_dir} --only songs)
set_tests_properties(songs_content_generate PROPERTIES FIXTURES_SETUP songs_content_clean)
set_tests_properties(songs_content_generate_run PROPERTIES FIXTURES_SETUP songs_content
                     FIXTURES_REQUIRED songs_content_clean)
gtest_discover_tests(songs_content_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES FIXTURES_REQUIRED songs_content
                                ENVIRONMENT PLEKTORA_SONGS_CONTENT=${songs_content_dir})
