# Writes FOLDER/factory.sha256: the SHA-256 of each of FILES (names inside
# FOLDER), one "<sum>  <name>" line each as sha256sum prints them. The install
# script tells the factory books of an installation from an account's book by
# it.
set(_out "")
foreach(_f ${FILES})
  file(SHA256 ${FOLDER}/${_f} _sum)
  string(APPEND _out "${_sum}  ${_f}\n")
endforeach()
file(WRITE ${FOLDER}/factory.sha256.new "${_out}")
file(RENAME ${FOLDER}/factory.sha256.new ${FOLDER}/factory.sha256)
