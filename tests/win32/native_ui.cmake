# native_ui_demo: a window laid out like the wizard's first page, for looking
# at fonts, colours and the page frame on a screenshot under Xvfb:
#   build/<tree>/wine-run build/<tree>/tests/win32/native_ui_demo.exe [seconds]
# The glyph bitmap, packed as the installer's pictures are, for the demo and
# the browse-button tests.
set(QVR_TEST_GLYPH ${CMAKE_CURRENT_BINARY_DIR}/native_ui_glyph.bmp.lzma)
qvr_lzma_pack(${QVR_TEST_GLYPH} ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_glyph.bmp BITMAP)
foreach(rc native_ui_demo native_ui_test)
  configure_file(${rc}.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${rc}.rc @ONLY)
endforeach()
add_executable(native_ui_demo WIN32 native_ui_demo.cpp ${CMAKE_CURRENT_BINARY_DIR}/native_ui_demo.rc
  ${QVR_TEST_GLYPH})
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/native_ui_demo.rc APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/native_ui_demo.manifest ${QVR_TEST_GLYPH})
target_link_libraries(native_ui_demo PRIVATE qvr_platform_win32)

target_sources(win32_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/native_ui_test.rc ${QVR_TEST_GLYPH})
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/native_ui_test.rc APPEND PROPERTY
  OBJECT_DEPENDS ${QVR_TEST_GLYPH})
