# Shared helpers: one static library per folder; each folder's CMakeLists.txt
# lists its sources.

function(ostrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A folder whose first sources have not landed yet still names its edges.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    if(OSTREL_UNITY_LIBRARIES)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                                                 UNITY_BUILD_BATCH_SIZE ${OSTREL_UNITY_BATCH_SIZE})
        # GCC takes an included file for a header and warns about types from
        # its anonymous namespace used by another file's types.
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_link_libraries(${name} PRIVATE ostrel_warnings)
endfunction()
# What every discovered test runs with. gtest_discover_tests splits a list
# given through PROPERTIES into separate arguments, so the environment is set
# by a script that CTest reads after the discovered tests.
#
# intercept_tls_get_addr=0: the sanitizer runtime of GCC up to 13 takes any
# thread-local block of a loaded library that starts 16 bytes into a page for
# the block header of glibc 2.19 and reads the two words before it as the
# block's address and size. Where that happens by chance (libLLVM's block,
# which Mesa's software renderer loads, did so for one test depending on the
# length of its command line), the leak check at exit scans the made-up range
# and its tracer dies with SIGSEGV. Without the interception those blocks are
# still found: they are heap blocks reachable from the thread's own table.
set(OSTREL_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0")
set(OSTREL_TEST_ENVIRONMENT
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=${OSTREL_ASAN_OPTIONS}"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# One GoogleTest executable per test folder; every *.cpp in it is part of it.
# BY_SUITE: with OSTREL_TESTS_BY_SUITE, one CTest test per GoogleTest suite
# (for executables whose fixtures share their set-up within a suite and put
# it back between tests); COST: a weight that lets CTest start those first.
function(ostrel_test_suite name dir)
    cmake_parse_arguments(ARG "BY_SUITE" "COST" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock
                                          ostrel_warnings)
    # Test files are mostly the same headers and GoogleTest's templates:
    # compiled a few at a time they build in about half the time. A batch
    # compiles as one file, so names at file scope must not repeat within a
    # folder's tests.
    if(OSTREL_UNITY_TESTS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                                                 UNITY_BUILD_BATCH_SIZE ${OSTREL_UNITY_BATCH_SIZE})
        # GCC takes an included test file for a header and warns about every
        # fixture in an anonymous namespace.
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    target_compile_definitions(${name} PRIVATE
        OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        OSTREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
        OSTREL_RUN_DIR="${OSTREL_RUN_DIR}")
    if(OSTREL_TESTS_BY_SUITE AND ARG_BY_SUITE)
        ostrel_register_suites(${name} "${ARG_COST}")
        return()
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${name}_TESTS)
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_script}
        "if(DEFINED ${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${OSTREL_TEST_ENVIRONMENT}]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

# One CTest test per GoogleTest suite, named EXECUTABLE:SUITE: one process runs
# the whole suite, so a fixture that starts the engine and loads the data set
# once per suite does so once, not once per test. GoogleTest's output names
# each failing test. The suites are listed after each build of the executable
# (cmake/OstrelListSuites.cmake); CTest reads the list through the include file.
set(OSTREL_SUITE_TIMEOUT 900 CACHE STRING "Time limit of one suite's run, in seconds")
function(ostrel_register_suites name cost)
    if(NOT cost)
        set(cost 0)
    endif()
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${name}> -D OUTPUT=${list_file}
                -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
                -P ${PROJECT_SOURCE_DIR}/cmake/OstrelListSuites.cmake
        BYPRODUCTS ${list_file}
        VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"if(NOT EXISTS [==[${list_file}]==])
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
  return()
endif()
file(STRINGS [==[${list_file}]==] _suites)
foreach(_suite IN LISTS _suites)
  add_test(\"${name}:\${_suite}\" [==[$<TARGET_FILE:${name}>]==] \"--gtest_filter=\${_suite}.*\")
  set_tests_properties(\"${name}:\${_suite}\" PROPERTIES
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    TIMEOUT ${OSTREL_SUITE_TIMEOUT}
    COST ${cost}
    ENVIRONMENT [==[${OSTREL_TEST_ENVIRONMENT}]==])
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
