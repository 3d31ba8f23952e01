# Installs BUILD into WORK/prefix, checks what the README names and that nothing there points into the trees, then
# builds CONSUMER against it with the same tools and expects it to count SHOTS shots in RECORDING.

# run(STEP COMMAND...): fails the test with the output of a command that fails.
function(run step)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
        message(FATAL_ERROR "${step} failed:\n${output}")
    endif()
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
run("Installing" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

foreach(file ${MODULE} ${JAR})
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "${file} was not installed")
    endif()
endforeach()
file(GLOB_RECURSE texts ${prefix}/*.cmake ${prefix}/*.hpp)
foreach(text ${texts})
    file(READ ${text} content)
    foreach(tree ${SOURCE} ${BUILD})
        string(FIND "${content}" ${tree} found)
        if(found GREATER -1)
            message(FATAL_ERROR "${text} names ${tree}")
        endif()
    endforeach()
endforeach()

run("Configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -G ${GENERATOR}
    -D CMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -D CMAKE_CXX_COMPILER=${CXX} -D CMAKE_BUILD_TYPE=${BUILD_TYPE}
    -D CMAKE_PREFIX_PATH=${prefix})
run("Building the consumer" ${CMAKE_COMMAND} --build ${WORK}/consumer)
execute_process(COMMAND ${WORK}/consumer/count_shots ${RECORDING} RESULT_VARIABLE failed OUTPUT_VARIABLE count
    ERROR_VARIABLE count)
if(failed OR NOT count STREQUAL "${SHOTS}\n")
    message(FATAL_ERROR "The consumer should have counted ${SHOTS} shots, and said:\n${count}")
endif()
