# native_ui_demo: a window laid out like the wizard's first page, for looking
# at fonts, colours and the page frame on a screenshot under Xvfb:
#   build/<tree>/wine-run build/<tree>/tests/win32/native_ui_demo.exe [seconds]
add_executable(native_ui_demo WIN32 native_ui_demo.cpp native_ui_demo.rc)
set_property(SOURCE native_ui_demo.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_demo.manifest
  ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_glyph.bmp)
target_link_libraries(native_ui_demo PRIVATE qvr_platform_win32)

# The glyph bitmap for the browse-button tests.
target_sources(win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_test.rc)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_test.rc APPEND PROPERTY
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_glyph.bmp)
