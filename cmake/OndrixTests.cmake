# How GoogleTest executables become CTest entries.
#
# Each executable runs as a few CTest entries, GoogleTest shards that split its
# tests between them, instead of one process per test: thousands of short
# processes cost more than the tests themselves. A failing shard prints the
# output of its tests; run the executable with --gtest_filter to look closer.
#
# Tests of code that runs on several threads also get an entry of their own
# with the label `threads`, which scripts/test-threads runs under
# ThreadSanitizer. To add a suite, name it in ONDRIX_THREAD_TEST_SUITES below
# (GoogleTest patterns: "*" matches any text) or end its name in
# "ThreadTests". Suites in ONDRIX_SERIAL_TEST_SUITES run in an entry of their
# own that CTest starts only when nothing else runs: tests that load the
# machine so much that they would disturb others, or need it quiet.

set(ONDRIX_THREAD_TEST_SUITES
    # dispatch
    DispatchQueueTests MainDispatchQueueTests DispatchGroupTests DispatchSemaphoreTests
    # operations
    OperationQueueTests AsynchronousOperationTests SafePropertyTests MainThreadTests
    # timers
    QueueTimersTests DelayingTimerTests ThrottlingTimerTests RepeatingTimerTests TimerCancellationTests
    # notifications
    NotificationCenterTests DistributedNotificationCenterTests DarwinNotificationCenterTests
    # stores (a change log decodes and encodes long reads and appends on a few threads)
    ChangeLogStoreTests ChangeLogDatabaseTests StoreTests StoreManagerTests
    # work spread over a few threads, the large saves that spread theirs and
    # the change sets written in slices
    ConcurrentMapTests ChangeLogStoreEntryListTests PersistentStoreSharingTests UIDatabaseImportTests ChangesDataTests
    UIDatabaseStoreWritingSizes
    # files of one container write flushed side by side
    AtomicFileGroupWriteTests
    # revision manager, and the change sets of several stores cut side by side
    RevisionManager*Tests ChangeSetManagerTests
    # dates read from many threads
    DateThreadSafetyTests
    # the calendar data source's fetch and cache queues
    CalendarDataSource*Tests
    # the UI database's catch-up with the stores on its update queue
    UIDatabaseSharingTests
    # imports whose importer reads on a thread of its own
    ImportIntoLibraryTests
    # the naming convention
    *ThreadTests)

set(ONDRIX_SERIAL_TEST_SUITES
    StoreManagerConcurrencyTests)

# Tests left out under ThreadSanitizer (full GoogleTest names or patterns):
# clang 14's ThreadSanitizer stops with an internal check failure in a child
# started by QProcess (Qt starts it with clone(), which the runtime does not
# follow), so tests that start another process run in the other trees only.
# Such tests say "Process" in their name.
set(ONDRIX_THREAD_SANITIZER_EXCLUDED_TESTS
    *.*Process*
    DistributedNotificationCenterTests.WithoutASessionBusPostingWarnsAndReturns)

# Under AddressSanitizer the leak check at exit can fail for a reason of the
# tool's own (its tracer crashing on an exiting thread after every test has
# passed); entries there run through a script that runs past only that.
set(ONDRIX_TEST_LAUNCHER "")
if(ONDRIX_SANITIZE AND NOT ONDRIX_SANITIZE STREQUAL "thread")
    set(ONDRIX_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/scripts/lib/run-past-leak-tracer-crash")
endif()

set(ONDRIX_TEST_SHARDS 4 CACHE STRING "Default number of CTest entries (GoogleTest shards) per test executable")

# "A B" -> "A.*:B.*", a GoogleTest filter matching every test of the suites.
function(_ondrix_suite_filter out)
    set(patterns "")
    foreach(suite ${ARGN})
        # A parameterised suite's tests are named "<instantiation>/<suite>.<test>/<n>".
        list(APPEND patterns "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN patterns ":" joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# The suites among `patterns` that the sources define, as a GoogleTest filter
# (empty when none): an entry is only added where it has tests to run.
function(_ondrix_defined_suites out sources)
    set(alternatives "")
    foreach(pattern ${ARGN})
        string(REPLACE "*" "[A-Za-z0-9_]*" regex "${pattern}")
        list(APPEND alternatives "${regex}")
    endforeach()
    list(JOIN alternatives "|" alternation)
    set(found "")
    if(alternation)
        foreach(source ${sources})
            if(source MATCHES "\\.cpp$")
                file(STRINGS "${source}" lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\((${alternation}) *,")
                foreach(line ${lines})
                    string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+).*" "\\1" suite "${line}")
                    list(APPEND found "${suite}")
                endforeach()
            endif()
        endforeach()
    endif()
    list(REMOVE_DUPLICATES found)
    _ondrix_suite_filter(filter ${found})
    set(${out} "${filter}" PARENT_SCOPE)
endfunction()

set(ONDRIX_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Test files per unity batch")

# The sources among ARGN that the ThreadSanitizer tree needs: files defining a
# suite of ONDRIX_THREAD_TEST_SUITES, and files defining no test at all
# (support code the tests share).
function(_ondrix_thread_test_sources out)
    set(alternatives "")
    foreach(pattern ${ONDRIX_THREAD_TEST_SUITES})
        string(REPLACE "*" "[A-Za-z0-9_]*" regex "${pattern}")
        list(APPEND alternatives "${regex}")
    endforeach()
    list(JOIN alternatives "|" alternation)
    set(kept "")
    foreach(source ${ARGN})
        if(NOT source MATCHES "\\.cpp$")
            list(APPEND kept "${source}")
            continue()
        endif()
        file(STRINGS "${source}" tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
        file(STRINGS "${source}" threaded REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\((${alternation}) *,")
        if(NOT tests OR threaded)
            list(APPEND kept "${source}")
        endif()
    endforeach()
    set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# ondrix_add_gtest_entries(<target> <sources> [SHARDS n] [LABELS ...])
function(ondrix_add_gtest_entries target sources)
    cmake_parse_arguments(ARG "" "SHARDS" "LABELS" ${ARGN})
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS ${ONDRIX_TEST_SHARDS})
    endif()
    if(NOT ARG_LABELS)
        set(ARG_LABELS core)
    endif()
    set(environment
        QT_QPA_PLATFORM=offscreen
        ONDRIX_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}
        ONDRIX_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR})

    _ondrix_defined_suites(serial "${sources}" ${ONDRIX_SERIAL_TEST_SUITES})
    _ondrix_defined_suites(threads "${sources}" ${ONDRIX_THREAD_TEST_SUITES})
    set(separate "${serial}")
    if(threads)
        set(separate "${separate}:${threads}")
    endif()

    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
        set(name "${target}.shard${index}")
        add_test(NAME ${name} COMMAND ${ONDRIX_TEST_LAUNCHER} $<TARGET_FILE:${target}> "--gtest_filter=-${separate}")
        set_tests_properties(${name} PROPERTIES
            LABELS "${ARG_LABELS}"
            ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
            TIMEOUT 600)
    endforeach()

    if(threads)
        set(excluded "${serial}")
        if(ONDRIX_SANITIZE STREQUAL "thread")
            list(JOIN ONDRIX_THREAD_SANITIZER_EXCLUDED_TESTS ":" tsan_excluded)
            set(excluded "${excluded}:${tsan_excluded}")
        endif()
        add_test(NAME ${target}.threads COMMAND ${ONDRIX_TEST_LAUNCHER} $<TARGET_FILE:${target}>
                 "--gtest_filter=${threads}-${excluded}")
        set_tests_properties(${target}.threads PROPERTIES
            LABELS "${ARG_LABELS};threads"
            ENVIRONMENT "${environment}"
            TIMEOUT 600)
        set_property(GLOBAL APPEND PROPERTY ONDRIX_THREAD_TEST_TARGETS ${target})
    endif()

    if(serial)
        # A serial suite that is also a thread suite runs under ThreadSanitizer too.
        set(labels "${ARG_LABELS};serial")
        string(REPLACE ":" ";" serial_patterns "${serial}")
        foreach(pattern ${serial_patterns})
            string(FIND ":${threads}:" ":${pattern}:" position)
            if(position GREATER -1 AND NOT "threads" IN_LIST labels)
                list(APPEND labels threads)
                set_property(GLOBAL APPEND PROPERTY ONDRIX_THREAD_TEST_TARGETS ${target})
            endif()
        endforeach()
        add_test(NAME ${target}.serial COMMAND ${ONDRIX_TEST_LAUNCHER} $<TARGET_FILE:${target}> "--gtest_filter=${serial}")
        set_tests_properties(${target}.serial PROPERTIES
            LABELS "${labels}"
            ENVIRONMENT "${environment}"
            RUN_SERIAL ON
            TIMEOUT 600)
    endif()
endfunction()

# ondrix_test_executable(<target> <folder> DEPENDS ... [LABELS ...] [SHARDS n])
# One GoogleTest executable for all tests under <folder>.
function(ondrix_test_executable target folder)
    cmake_parse_arguments(ARG "" "SHARDS" "DEPENDS;LABELS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
    if(ONDRIX_SANITIZE STREQUAL "thread")
        # The ThreadSanitizer tree runs only the suites labelled `threads`, so
        # it compiles only their files and the support files beside them.
        _ondrix_thread_test_sources(sources ${sources})
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} OndrixTestSupport GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/Tests")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${ONDRIX_COMMON_PCH})
    ondrix_warnings(${target})
    # Tests spend their time in the libraries, which stay optimised; their own
    # code compiles about three times faster unoptimised, with line tables
    # enough for a failure's stack trace (sanitizer trees have line tables already).
    target_compile_options(${target} PRIVATE -O0 "$<$<CONFIG:RelWithDebInfo,Release>:-g1>")
    # Test files are compiled in batches of a folder, as the libraries are: a
    # test file costs more in headers than in its own code. File-local helpers
    # and fixtures need names of their own within their folder (the suite's
    # name is a good prefix); a batch that fails on a clashing name says which.
    ondrix_unity(${target} ${ONDRIX_TEST_UNITY_BATCH_SIZE})
    set(shards "")
    if(ARG_SHARDS)
        set(shards SHARDS ${ARG_SHARDS})
    endif()
    ondrix_add_gtest_entries(${target} "${sources}" ${shards} LABELS ${ARG_LABELS})
endfunction()
