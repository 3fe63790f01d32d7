# Shared build settings for every target of the project.
#
# Sources are collected per folder, so adding a file to a module never means
# editing a CMake file.

function(ondrix_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endfunction()

# Sanitizer flags reach every target from the top-level CMakeLists.txt;
# libraries additionally carry the fuzzer's coverage instrumentation so the
# fuzz targets can see into them. Test executables never do: they would only
# pay for it.
function(ondrix_instrument_library target)
    if(ONDRIX_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Unity builds compile a folder's sources in batches, which saves parsing the
# same Qt and standard headers again for every file. Batches never span
# folders, so a file added to one folder reshuffles only that folder's batches
# and every other batch keeps its cached object. ONDRIX_UNITY_BUILD=OFF turns
# them off (for instance to check that every file includes what it uses).
# ondrix_unity(<target> [batch size]): the size defaults to ONDRIX_UNITY_BATCH_SIZE.
function(ondrix_unity target)
    if(NOT ONDRIX_UNITY_BUILD)
        return()
    endif()
    set(batch_size ${ONDRIX_UNITY_BATCH_SIZE})
    if(ARGC GREATER 1)
        set(batch_size ${ARGV1})
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(SORT sources)
    set(previous_folder "")
    foreach(source IN LISTS sources)
        get_filename_component(folder "${source}" DIRECTORY)
        if(NOT folder STREQUAL previous_folder)
            set(previous_folder "${folder}")
            set(count 0)
        endif()
        math(EXPR batch "${count} / ${batch_size}")
        math(EXPR count "${count} + 1")
        string(MD5 key "${folder}")
        set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${batch}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # GCC warns about a class with a member of a file-local type unless the
    # class is in the file being compiled, which a batch's files are not.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# A library exports only what its headers mark with its export macro
# (ONDRIX_NOTE_TEXT_EXPORT for OndrixNoteText: the target's name in capitals,
# words split), declared in the generated "<target>Export.h"; everything else
# stays inside it. A class, a function or a variable that another library, a
# program or a test uses is declared in a header with the macro.
include(GenerateExportHeader)
function(ondrix_export_only_marked target)
    string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" words "${target}")
    string(TOUPPER "${words}_EXPORT" macro)
    set(folder "${CMAKE_BINARY_DIR}/Exports")
    generate_export_header(${target} EXPORT_MACRO_NAME ${macro} EXPORT_FILE_NAME "${folder}/${target}Export.h")
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    target_include_directories(${target} PUBLIC "${folder}")
endfunction()

# Writes the dynamic list each library is linked with (see ondrix_library).
set(ONDRIX_DYNAMIC_LIST_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ondrix-dynamic-list")

# ondrix_library(<target> <folder> [MODULE] [DEPENDS ...] [PRIVATE_DEPENDS ...] [PCH ...] [EXCLUDE ...])
# Builds every .cpp under <folder> into one shared library whose include root
# is the repository root (so "Platform/Core/Range.h"), unless INCLUDE_ROOT says otherwise.
# MODULE makes it a module that nothing links and the platform loads on first
# use (see ondrix_optional_module).
# DEPENDS are needed by the library's public headers; PRIVATE_DEPENDS only by its sources.
# EXCLUDE names subfolders of <folder> (relative to it) that are libraries of
# their own, whose sources this one leaves out.
function(ondrix_library target folder)
    cmake_parse_arguments(ARG "MODULE" "INCLUDE_ROOT" "DEPENDS;PRIVATE_DEPENDS;PCH;RESOURCES;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        if(NOT IS_DIRECTORY "${folder}/${excluded}")
            message(FATAL_ERROR "ondrix_library(${target}): no folder ${folder}/${excluded} to exclude")
        endif()
        set(excluded_folder "${folder}/${excluded}")
        set(kept "")
        foreach(source IN LISTS sources)
            cmake_path(IS_PREFIX excluded_folder "${source}" NORMALIZE inside)
            if(NOT inside)
                list(APPEND kept "${source}")
            endif()
        endforeach()
        set(sources ${kept})
    endforeach()
    set(kind SHARED)
    if(ARG_MODULE)
        set(kind MODULE)
    endif()
    add_library(${target} ${kind} ${sources} ${ARG_RESOURCES})
    if(NOT ARG_INCLUDE_ROOT)
        set(ARG_INCLUDE_ROOT "${PROJECT_SOURCE_DIR}")
    endif()
    target_include_directories(${target} PUBLIC "${ARG_INCLUDE_ROOT}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    ondrix_export_only_marked(${target})
    # Each library resolves every symbol it uses from the libraries it
    # declares, so a layer that calls one above it fails to link. The
    # sanitizer runtimes are linked into executables only, which leaves their
    # hooks undefined in a sanitized library.
    if(NOT ONDRIX_SANITIZE AND NOT ONDRIX_FUZZ)
        target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    # A library's calls to its own exported functions (and the vtables that
    # name them) are bound when it is linked, not looked up by name through
    # every loaded library at each start and first call: a short program
    # (one automation link) spends a quarter of its time in the dynamic
    # loader. So are its references to its own vtables and type information,
    # about a quarter of the names the libraries look up at each start (their
    # identity is never relied on: type information compares by name). Other
    # data (static members, inline variables) keeps one address across the
    # libraries and an executable's copy: the dynamic list written just
    # before the link names it, and the linker binds every name it leaves out
    # within the library.
    set(dynamic_list "${CMAKE_CURRENT_BINARY_DIR}/${target}.dynamic-list")
    add_custom_command(TARGET ${target} PRE_LINK
        COMMAND "${ONDRIX_DYNAMIC_LIST_SCRIPT}" "${CMAKE_NM}" "${dynamic_list}" "$<TARGET_OBJECTS:${target}>"
        COMMAND_EXPAND_LISTS VERBATIM)
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${dynamic_list}")
    if(ARG_PCH)
        target_precompile_headers(${target} PRIVATE ${ARG_PCH})
    endif()
    ondrix_warnings(${target})
    ondrix_instrument_library(${target})
    ondrix_unity(${target})
endfunction()

set(ONDRIX_COMMON_PCH <QString> <QVariant> <QVariantMap> <QList> <QHash> <memory> <optional> <vector> <functional> <algorithm>)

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

# The optional modules (HEIC decoding, PDF rendering, interface sounds) bring
# large outside libraries that most runs of a program never need, so nothing
# links them: the platform opens each with dlopen the first time it is asked
# for what the module makes (Platform/Core/OptionalModule.h), beside the loaded
# platform library and then in the build tree's module folder. Every target
# that may ask for one depends on them through ondrix_needs_optional_modules,
# so that building it builds them.
set_property(GLOBAL PROPERTY ONDRIX_OPTIONAL_MODULES "")
# ondrix_optional_module(<target> <folder> ...): ondrix_library's arguments;
# the module is written beside the platform library, where a program's
# libraries end up together.
function(ondrix_optional_module target folder)
    ondrix_library(${target} "${folder}" MODULE ${ARGN})
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ONDRIX_OPTIONAL_MODULE_DIR}")
    set_property(GLOBAL APPEND PROPERTY ONDRIX_OPTIONAL_MODULES ${target})
endfunction()
function(ondrix_needs_optional_modules target)
    get_property(modules GLOBAL PROPERTY ONDRIX_OPTIONAL_MODULES)
    add_dependencies(${target} ${modules})
endfunction()
