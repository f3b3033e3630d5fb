# Installs the build tree into PREFIX, then configures, builds and runs the program in
# tests/package/outside against the installed package.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE=... -DWORK=... -DGENERATOR=... -DCOMPILER=...
#         -DC_COMPILER=... (of the same compiler as COMPILER, whose sanitizer runtime it shares)
#         -DFLAGS=... -P package_test.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${PREFIX}
  -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_CXX_FLAGS=${FLAGS} -DCMAKE_C_COMPILER=${C_COMPILER}
  -DCMAKE_C_FLAGS=${FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${FLAGS})
run(${CMAKE_COMMAND} --build ${WORK})
run(${WORK}/uses_kova)
run(${WORK}/uses_kova_c)
