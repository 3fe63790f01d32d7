# Shared build settings for every target of the project.
#
# Sources are collected per folder, so adding a file to a module never means
# editing a CMake file.

function(ondrix_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()

function(ondrix_sanitize target)
    if(ONDRIX_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    # Libraries carry coverage instrumentation so the fuzzers can see into them.
    if(ONDRIX_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# ondrix_library(<target> <folder> [DEPENDS ...] [PCH ...])
# Builds every .cpp under <folder> into one shared library whose include root
# is the repository root (so "Platform/Core/Range.h"), unless INCLUDE_ROOT says otherwise.
function(ondrix_library target folder)
    cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPENDS;PCH;RESOURCES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
    add_library(${target} SHARED ${sources} ${ARG_RESOURCES})
    if(NOT ARG_INCLUDE_ROOT)
        set(ARG_INCLUDE_ROOT "${PROJECT_SOURCE_DIR}")
    endif()
    target_include_directories(${target} PUBLIC "${ARG_INCLUDE_ROOT}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    if(ARG_PCH)
        target_precompile_headers(${target} PRIVATE ${ARG_PCH})
    endif()
    ondrix_warnings(${target})
    ondrix_sanitize(${target})
endfunction()

set(ONDRIX_COMMON_PCH <QString> <QVariant> <QVariantMap> <QList> <QHash> <memory> <optional> <vector> <functional> <algorithm>)

# ondrix_test_executable(<target> <folder> DEPENDS ... [LABELS ...])
# One GoogleTest executable for all tests under <folder>; each test is its own CTest entry.
function(ondrix_test_executable target folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} OndrixTestSupport GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${ONDRIX_COMMON_PCH})
    ondrix_warnings(${target})
    ondrix_sanitize(${target})
    if(NOT ARG_LABELS)
        set(ARG_LABELS core)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}"
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ONDRIX_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};ONDRIX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                   TIMEOUT 300)
endfunction()

# ondrix_gui_sources(<target> <source>...)
# Links the graphics library into a target and gives only the listed sources
# its headers, so that the target's other sources keep their compile lines (and
# their cached objects). Only Qt's own folders are added: the library's
# interface also names /usr/include, which ahead of the compiler's own
# folders breaks the C++ headers' include_next.
function(ondrix_gui_sources target)
    target_link_libraries(${target} PRIVATE $<LINK_ONLY:Qt6::Gui>)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY
        INCLUDE_DIRECTORIES "$<FILTER:$<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>,INCLUDE,qt6>")
endfunction()
