# tq_test_env(target): runs the target's tests (and their discovery) through env,
# so every test sees the test libraries (fake drivers) and the program folder, the
# source folder and Qt's offscreen platform.
function(tq_test_env target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;LD_LIBRARY_PATH=${TQ_TESTLIB_DIR};TQ_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TQ_LIB_DIR=${TQ_TESTLIB_DIR};TQ_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()
