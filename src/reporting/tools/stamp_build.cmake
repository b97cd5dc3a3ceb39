# Writes a linked module's build stamp into its VGBUILD section: the project version with the
# commit it was built from (when the sources are a git checkout) and the link time in Unix seconds.
set(version "${VERSION}")
if(GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" describe --always --dirty
                  OUTPUT_VARIABLE described RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed EQUAL 0 AND described)
    string(APPEND version "+${described}")
  endif()
endif()
string(TIMESTAMP now "%s" UTC)
# The section keeps its size: the stamp is padded with blanks, which the reader trims.
set(stamp "VGB1\n${version}\n${now}\n")
string(LENGTH "${stamp}" length)
if(length GREATER 128)
  message(FATAL_ERROR "Build stamp longer than its 128-byte section: ${stamp}")
endif()
math(EXPR padding "128 - ${length}")
string(REPEAT " " ${padding} blanks)
file(WRITE "${STAMP}" "${stamp}${blanks}")
execute_process(COMMAND "${OBJCOPY}" --update-section "VGBUILD=${STAMP}" "${MODULE}" RESULT_VARIABLE failed)
if(NOT failed EQUAL 0)
  message(FATAL_ERROR "Cannot write the build stamp into ${MODULE}")
endif()
