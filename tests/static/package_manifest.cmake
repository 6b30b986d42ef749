# The package manager's manifests (packaging/) against the installer they
# describe; only the x86 trees write them.
if(TARGET package_manifest)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(QVR_PACKAGE_MANIFEST_CHECK ${CMAKE_CURRENT_LIST_DIR}/package_manifest.py)
  add_test(NAME static.installer.package_manifest COMMAND ${Python3_EXECUTABLE}
    ${QVR_PACKAGE_MANIFEST_CHECK} ${QVR_PACKAGE_MANIFEST_DIR} $<TARGET_FILE:OrvexSetup>)
  add_test(NAME static.package_manifest.selftest COMMAND ${Python3_EXECUTABLE}
    ${QVR_PACKAGE_MANIFEST_CHECK} --selftest ${QVR_PACKAGE_MANIFEST_DIR} $<TARGET_FILE:OrvexSetup>)
endif()
