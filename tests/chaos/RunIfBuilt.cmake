# Runs PROGRAM when it exists; says so and does nothing when the sanitizer
# build has not been made (cmake --build build --target asan).
if(NOT EXISTS ${PROGRAM})
  message("${PROGRAM} not built: skipped")
  return()
endif()
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
