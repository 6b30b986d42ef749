# The desktop user start tests have a small program started through the
# desktop's shell; it writes down which process started it.
add_executable(qvr_test_parent_recorder parent_recorder.cpp)
target_include_directories(qvr_test_parent_recorder PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(win32_tests qvr_test_parent_recorder)
target_compile_definitions(win32_tests PRIVATE
  "QVR_TEST_PARENT_RECORDER_EXE=\"$<TARGET_FILE:qvr_test_parent_recorder>\"")
