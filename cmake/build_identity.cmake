# Sets build_tag and platform_tag, which the library's own failure messages carry.

function(ask_git result)
    execute_process(COMMAND git --git-dir ${PROJECT_SOURCE_DIR}/.git ${ARGN}
        OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
        set(${result} ${answer} PARENT_SCOPE)
    endif()
endfunction()

# What a copy without history says.
set(commit_count 0)
set(commit_hash 0000000)
ask_git(commit_count rev-list --count HEAD)
ask_git(commit_hash rev-parse --short HEAD)

set(build_tag ${commit_count}_g${commit_hash})
string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR}_${CMAKE_SYSTEM_NAME}_${CMAKE_CXX_COMPILER_ID} platform_tag)
