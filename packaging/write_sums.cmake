# cmake -DBASE=<build folder> -DOUTPUT=<list> -DFILES=<file;...> -P write_sums.cmake
# The SHA-256 list of the shipped files, one "<hash>  <path>" line each with
# the path from BASE, as sha256sum writes and checks it
# (cd BASE && sha256sum -c SHA256SUMS).
set(lines "")
foreach(path ${FILES})
  file(SHA256 "${path}" hash)
  file(RELATIVE_PATH name "${BASE}" "${path}")
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
# Written beside and renamed into place: a failed run leaves no list that
# names files it did not hash.
file(WRITE "${OUTPUT}.part" "${lines}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
