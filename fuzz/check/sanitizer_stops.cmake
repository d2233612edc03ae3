# Runs the sanitizer_stops target on its bad input in DIR and fails unless
# the run stopped with a crash file: -P with PROBE and DIR set.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
# As a corpus, not a single input: libFuzzer keeps no crash files when it
# only replays files.
file(WRITE ${DIR}/corpus/input "UB")
execute_process(COMMAND ${PROBE} -runs=0 -artifact_prefix=${DIR}/ ${DIR}/corpus
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB crashes ${DIR}/crash-*)
if(status EQUAL 0 OR NOT crashes)
  message(FATAL_ERROR "A sanitizer report did not stop the fuzz run (exit ${status}); "
                      "findings would pass unnoticed:\n${out}")
endif()
