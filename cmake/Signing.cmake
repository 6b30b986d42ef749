# Authenticode signatures on the shipped programs, made at build time with
# osslsigncode (Debian's, installed by scripts/setup.sh) from a certificate
# and key the build is given. Without one the programs stay unsigned.
#
# Give either
#   QVR_SIGN_PKCS12        a PKCS#12 file (.p12/.pfx) holding the code-signing
#                          certificate, its key and any intermediate
#                          certificates,
# or
#   QVR_SIGN_CERTIFICATE   the certificate and its chain, PEM, and
#   QVR_SIGN_KEY           its private key, PEM;
# and, when the PKCS#12 file or the key is encrypted,
#   QVR_SIGN_PASSWORD_FILE a file whose first line is the password. Only the
#                          file's name is ever on a command line, so the
#                          password never reaches a build log.
#   QVR_SIGN_TIMESTAMP_URL an RFC 3161 time-stamping service; empty (the
#                          default) signs without a time stamp and needs no
#                          network.
# Each takes its first value from the environment variable of its name.
#
# The signature replaces the linked file in place, right after the link: the
# client is signed before the installer's resources take it in, and the
# installer's manifest and the list of hashes describe the signed files.
foreach(setting PKCS12 CERTIFICATE KEY PASSWORD_FILE)
  set(QVR_SIGN_${setting} "$ENV{QVR_SIGN_${setting}}" CACHE FILEPATH "Code signing: see cmake/Signing.cmake")
endforeach()
set(QVR_SIGN_TIMESTAMP_URL "$ENV{QVR_SIGN_TIMESTAMP_URL}" CACHE STRING
  "Code signing: RFC 3161 time-stamping URL, empty for none")

set(QVR_SIGNING OFF)
if(QVR_WINDOWS AND (QVR_SIGN_PKCS12 OR QVR_SIGN_CERTIFICATE OR QVR_SIGN_KEY))
  set(QVR_SIGNING ON)
  set(QVR_SIGN_INPUTS)
  if(QVR_SIGN_PKCS12)
    if(QVR_SIGN_CERTIFICATE OR QVR_SIGN_KEY)
      message(FATAL_ERROR "Give QVR_SIGN_PKCS12 or QVR_SIGN_CERTIFICATE with QVR_SIGN_KEY, not both")
    endif()
    list(APPEND QVR_SIGN_INPUTS ${QVR_SIGN_PKCS12})
  elseif(NOT (QVR_SIGN_CERTIFICATE AND QVR_SIGN_KEY))
    message(FATAL_ERROR "QVR_SIGN_CERTIFICATE and QVR_SIGN_KEY go together")
  else()
    list(APPEND QVR_SIGN_INPUTS ${QVR_SIGN_CERTIFICATE} ${QVR_SIGN_KEY})
  endif()
  if(QVR_SIGN_PASSWORD_FILE)
    list(APPEND QVR_SIGN_INPUTS ${QVR_SIGN_PASSWORD_FILE})
  endif()
  foreach(input ${QVR_SIGN_INPUTS})
    if(NOT IS_ABSOLUTE "${input}" OR NOT EXISTS "${input}")
      message(FATAL_ERROR "Code signing: '${input}' is not an existing file given by its full path")
    endif()
  endforeach()
  find_program(QVR_OSSLSIGNCODE osslsigncode)
  if(NOT QVR_OSSLSIGNCODE)
    message(FATAL_ERROR "Code signing needs osslsigncode: install it (scripts/setup.sh)")
  endif()
  message(STATUS "The shipped programs are signed with ${QVR_SIGN_PKCS12}${QVR_SIGN_CERTIFICATE}")
endif()

# qvr_sign_after_link(<target> <description>): signs the target's file after
# each link, naming it <description> and the vendor's home page; a failed
# signature removes the file, so that no unsigned program passes for a
# signed one.
function(qvr_sign_after_link target description)
  if(NOT QVR_SIGNING)
    return()
  endif()
  # A renewed certificate under the same name signs again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QVR_SIGN_INPUTS})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOSSLSIGNCODE=${QVR_OSSLSIGNCODE} -DFILE=$<TARGET_FILE:${target}>
      -DDESCRIPTION=${description} -DURL=https://${QVR_VENDOR_HOST}/
      -DPKCS12=${QVR_SIGN_PKCS12} -DCERTIFICATE=${QVR_SIGN_CERTIFICATE} -DKEY=${QVR_SIGN_KEY}
      -DPASSWORD_FILE=${QVR_SIGN_PASSWORD_FILE} -DTIMESTAMP_URL=${QVR_SIGN_TIMESTAMP_URL}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sign_file.cmake
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
