# Tests of the song generator's band (FluidSynth), loudness meter and limiter on material they make
# themselves; no generated content needed.
add_executable(songs_band_tests ${CMAKE_CURRENT_LIST_DIR}/songs_band_test.cpp)
target_link_libraries(songs_band_tests PRIVATE gen_songs kit_base GTest::gtest_main)
gtest_discover_tests(songs_band_tests DISCOVERY_MODE PRE_TEST)
