# cmake -D EXECUTABLE=... -D OUTPUT=... -D WORKING_DIRECTORY=... -P OstrelListSuites.cmake
# Writes the GoogleTest suites of EXECUTABLE to OUTPUT, one name a line
# ("Suite", or "Prefix/Suite" for instantiated ones), for --gtest_filter=NAME.*.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()
# A suite's line starts in the first column and ends its name with a dot;
# the tests below it are indented.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ .#]+)\\.")
        list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
    message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()
list(JOIN suites "\n" text)
file(WRITE "${OUTPUT}.new" "${text}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
