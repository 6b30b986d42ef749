# cmake -DOSSLSIGNCODE=... -DFILE=<program> -DDESCRIPTION=... -DURL=...
#       (-DPKCS12=<file> | -DCERTIFICATE=<pem> -DKEY=<pem>) [-DPASSWORD_FILE=<file>]
#       [-DTIMESTAMP_URL=<url>] -P sign_file.cmake
# Signs FILE in place (SHA-256 Authenticode). The signed copy is written
# beside it and renamed over it; on any failure FILE is removed, since the
# build would otherwise take the unsigned file as up to date.
set(signed "${FILE}.signed")
set(command ${OSSLSIGNCODE} sign -h sha256 -n "${DESCRIPTION}" -i "${URL}")
if(PKCS12)
  list(APPEND command -pkcs12 "${PKCS12}")
else()
  list(APPEND command -certs "${CERTIFICATE}" -key "${KEY}")
endif()
if(PASSWORD_FILE)
  list(APPEND command -readpass "${PASSWORD_FILE}")
endif()
if(TIMESTAMP_URL)
  list(APPEND command -ts "${TIMESTAMP_URL}")
endif()
file(REMOVE "${signed}")
execute_process(COMMAND ${command} -in "${FILE}" -out "${signed}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed OR NOT EXISTS "${signed}")
  file(REMOVE "${FILE}" "${signed}")
  message(FATAL_ERROR "Signing ${FILE} failed; the unsigned file was removed:\n${output}")
endif()
file(RENAME "${signed}" "${FILE}")
file(CHMOD "${FILE}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
