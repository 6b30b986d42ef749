# cmake -DINSTALLER=<built installer> -DTEMPLATE=<configured manifest>
#       -DOUTPUT=<manifest> -P write_manifest.cmake
# Fills in what only the built file can tell: its name and its SHA-256.
file(SHA256 "${INSTALLER}" QVR_INSTALLER_SHA256)
string(TOUPPER "${QVR_INSTALLER_SHA256}" QVR_INSTALLER_SHA256)
get_filename_component(QVR_INSTALLER_NAME "${INSTALLER}" NAME)
# Written beside and renamed into place, so that a failed run never leaves a
# manifest whose hash belongs to no installer.
configure_file("${TEMPLATE}" "${OUTPUT}.part" @ONLY)
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
