# Helpers of the file-system tests.

# A test built twice, against this library and the host's, each run given
# a fresh temporary directory as its last argument (see compare_tmp.sh).
#   fs_compare_test(NAME SOURCE [ARGS ...])
function(fs_compare_test name src)
  cmake_parse_arguments(T "" "" "ARGS" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  zarvo_program(${name} ${source} OUTDIR ${CMAKE_BINARY_DIR}/tests
                OPTIONS -I${CMAKE_SOURCE_DIR}/tests DEPENDS ${CMAKE_SOURCE_DIR}/tests/compare.h)
  set(host ${CMAKE_BINARY_DIR}/tests/${name}.host)
  add_custom_command(OUTPUT ${host}
    COMMAND ${CMAKE_C_COMPILER} -m32 -O1 -D_GNU_SOURCE -I${CMAKE_SOURCE_DIR}/tests ${source} -o ${host}
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/tests/compare.h
    COMMENT "host build of ${name}" VERBATIM)
  add_custom_target(${name}_host ALL DEPENDS ${host})
  add_test(NAME ${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fs/compare_tmp.sh ${CMAKE_SOURCE_DIR}/tests/compare.sh ${ZRUN}
                   ${host} ${${name}_EXE} ${T_ARGS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "LOGFILES=${ZARVO_TEST_LOGS}")
endfunction()

# A test run with a fresh drive of each kind (the layer's with_drives.sh).
#   fs_drive_test(NAME SOURCE [RUN_OPTIONS ...] [ARGS ...])
function(fs_drive_test name src)
  cmake_parse_arguments(T "" "" "RUN_OPTIONS;ARGS" ${ARGN})
  zarvo_program(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${src} OUTDIR ${CMAKE_BINARY_DIR}/tests
                OPTIONS -I${CMAKE_SOURCE_DIR}/tests
                DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness.h ${CMAKE_SOURCE_DIR}/tests/fs/fs_decl.h)
  add_test(NAME ${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/os2/fs/with_drives.sh ${ZRUN} ${T_RUN_OPTIONS} ${${name}_EXE}
                   ${T_ARGS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "LOGFILES=${ZARVO_TEST_LOGS}")
endfunction()
