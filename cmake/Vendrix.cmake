# Common flags and the helpers every folder uses to declare its targets.

add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                    -ffp-contract=off)
if(VX_WERROR)
    add_compile_options(-Werror)
endif()
# LLVM's linker links the big test executables in a fraction of the time of the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VX_HAS_LLD)
if(VX_HAS_LLD)
    add_link_options(-fuse-ld=lld)
endif()
if(VX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(VX_FUZZ)
    # Coverage feedback from everything the targets link, not just the harness: without it a
    # decoder target sees a few dozen edges and the fuzzer searches blind.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(VX_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# vx_compile_in_batches(NAME): parsing the headers is most of a file's compile time, so the
# files of a target compile in batches of eight (CMake's unity build). The file-local helpers of
# one folder therefore need names of their own. In a batch every file is an included file, for
# which GCC warns that a class with a member of a file-local type has internal linkage: that is
# what we want.
function(vx_compile_in_batches name)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
endfunction()

# vx_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE ...]): one static library per folder.
# DEPENDS are the project folders its headers include; PRIVATE the libraries only its own files
# use (third-party libraries), so that their headers don't leak upward.
function(vx_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
    vx_compile_in_batches(${name})
endfunction()

# vx_test(NAME SOURCES ... [DEPENDS ...]): one GoogleTest executable per tested folder. Tests
# that create widgets run on the offscreen platform.
function(vx_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE VX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    vx_compile_in_batches(${name})
    vx_test_compile_options(${name})
    if(VX_SANITIZE)
        # Starting a sanitized process costs more than most tests: under the sanitizers each
        # executable runs all its tests in one process (the default build runs each test alone).
        add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            NO_PRETTY_VALUES
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# The headers nearly every test file includes, precompiled once for all test executables.
set(VX_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cmath> <filesystem>
    <fstream> <functional> <memory> <random> <string> <vector>)

# Test code is compiled for a quick build, not for speed: the optimiser and full debug
# information of a batch of tests took twice as long as parsing it, while the tests' time is in
# the libraries, which keep their build type's flags. Qt asks for position-independent code: with
# it on every test executable, all of them can share one precompiled header.
set(VX_TEST_FLAGS -O1 -g1 -fPIC)

# vx_test_compile_options(NAME): the flags and precompiled headers of a test executable; they
# reuse the header of the first of them. (Qt's headers in a header of their own cost more to
# precompile than the few Qt test files spend parsing them.)
function(vx_test_compile_options name)
    target_compile_options(${name} PRIVATE ${VX_TEST_FLAGS})
    if(VX_SANITIZE)
        # The sanitizers watch the program's code, which every test runs; instrumenting the
        # tests' own code as well tripled the time of compiling them.
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    get_property(owner GLOBAL PROPERTY VX_TEST_PCH_OWNER)
    if(owner)
        target_precompile_headers(${name} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${name} PRIVATE ${VX_TEST_PCH_HEADERS})
        set_property(GLOBAL PROPERTY VX_TEST_PCH_OWNER ${name})
    endif()
endfunction()

# vx_fuzz_target(NAME SOURCE DEPENDS ...): a libFuzzer entry point. Without VX_FUZZ it is linked
# with a replay driver and its seed corpus tests/fuzz/corpus/NAME runs as an ordinary test.
function(vx_fuzz_target name source)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    if(VX_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
        add_test(NAME fuzz_replay.${name}
                 COMMAND ${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    endif()
endfunction()

# vx_folder_library(NAME DEPENDS ... [PRIVATE ...]): the library of the current folder, made of
# all its .cpp files (new files are picked up when the build runs).
function(vx_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        vx_library(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
    if(VX_HEADER_CHECK)
        vx_header_check(${name} ${ARG_PRIVATE})
    endif()
endfunction()

# vx_header_check(NAME [LIBRARIES ...]): compiles a one-line source per header of the current
# folder against the folder's library (and the private LIBRARIES), so that every header includes
# what it uses.
function(vx_header_check name)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT headers)
        return()
    endif()
    set(checks "")
    foreach(header IN LISTS headers)
        get_filename_component(stem ${header} NAME_WE)
        set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${stem}.cpp)
        file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
        list(APPEND checks ${check})
    endforeach()
    add_library(${name}_header_check OBJECT ${checks})
    target_link_libraries(${name}_header_check PRIVATE ${name} ${ARGN})
    # Only the compiler's front end has work here.
    target_compile_options(${name}_header_check PRIVATE -O0 -g0)
endfunction()

# vx_folder_test(NAME DEPENDS ...): the test executable of the current test folder, made of
# all its .cpp files.
function(vx_folder_test name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        vx_test(${name} SOURCES ${sources} DEPENDS ${ARG_DEPENDS})
    endif()
endfunction()

# vx_benchmark(NAME SOURCES ... DEPENDS ... [SMOKE_FILTER regex]): a Google Benchmark program.
# CTest runs it once as a smoke pass (tiny minimum time, optionally a subset), never as a gate
# on timings.
function(vx_benchmark name)
    cmake_parse_arguments(ARG "" "SMOKE_FILTER" "SOURCES;DEPENDS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark_main)
    set(filter ".")
    if(ARG_SMOKE_FILTER)
        set(filter ${ARG_SMOKE_FILTER})
    endif()
    add_test(NAME bench_smoke.${name}
             COMMAND ${name} --benchmark_min_time=0.001 --benchmark_filter=${filter})
endfunction()

# vx_add_subfolders(): adds every subfolder of the current folder that has a CMakeLists.txt.
function(vx_add_subfolders)
    file(GLOB folders LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(folder IN LISTS folders)
        if(EXISTS ${folder}/CMakeLists.txt)
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()
