find_package(GTest REQUIRED)

# Builds the test program NAME_test from the given sources and registers it with CTest.
function(beamio_add_test name)
    add_executable(${name}_test ${ARGN})
    target_link_libraries(${name}_test PRIVATE beamio_fixtures GTest::gmock_main)
    add_test(NAME ${name} COMMAND ${name}_test)
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()
