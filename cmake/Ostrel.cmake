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
function(ostrel_test_suite name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock
                                          ostrel_warnings)
    target_compile_definitions(${name} PRIVATE
        OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        OSTREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
        OSTREL_RUN_DIR="${OSTREL_RUN_DIR}")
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
