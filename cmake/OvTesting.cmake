# ov_add_test(<name> SOURCES <files...> [LIBS <targets...>] [XVFB] [TRAY] [PULSE] [TIMEOUT <s>]
#             [SCREEN <WxHxD>])
#
# Builds one QtTest program and registers it with CTest. Every test runs through
# tests/support/run-isolated, which gives it a fresh HOME, XDG folders and
# temporary folder, and either the offscreen platform or (XVFB) a private X
# server with a window manager; PULSE adds a private sound server with a null
# sink. TRAY (with XVFB) adds a tray host, so tray items embed for real.
#
# Test programs link the static libraries whole; with their debug sections each
# one is ~100 MB on disk and its link mostly copies them. They are linked
# without (function names stay for backtraces) unless OV_TEST_DEBUG_INFO is on,
# as the sanitizer run sets it for file and line in its reports.
option(OV_TEST_DEBUG_INFO "Keep debug sections in test programs" OFF)
function(ov_add_test name)
  cmake_parse_arguments(T "XVFB;TRAY;PULSE" "TIMEOUT;SCREEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS} ovresources)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT OV_TEST_DEBUG_INFO)
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
  ov_precompile_test(${name} ${T_LIBS})
  if(T_XVFB)
    set(mode xvfb)
    if(T_TRAY)
      set(mode xvfb+tray)
    endif()
  else()
    set(mode offscreen)
  endif()
  if(T_PULSE)
    set(mode ${mode}+pulse)
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-isolated ${mode} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  # QtTest's own watchdog ends a test program at 300 s (Qt 6.4 ended one 300 s after its
  # start with the running function at 43 s): a longer test runs to the limit given here.
  if(T_TIMEOUT GREATER 300)
    math(EXPR watchdog_ms "${T_TIMEOUT} * 1000")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${watchdog_ms}")
  endif()
  # SCREEN WxHxD: the private Xvfb's screen, when a test needs another than 1280x800.
  if(T_SCREEN)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "XVFB_SCREEN=${T_SCREEN}")
  endif()
endfunction()

# ov_add_memcheck_test(<name> PROGRAM <test target> MODE <run-isolated mode>
#                      [OPTIONS <valgrind options...>] [ARGS <program arguments...>]
#                      [TIMEOUT <s>] [PROCESSORS <n>])
#
# Runs test functions of a test program under valgrind's memcheck, through
# tests/support/run-memcheck: any error memcheck reports fails the test (a use after
# free fails even when it happens not to crash). Where valgrind cannot run the program
# on this machine the test is reported as skipped, never as passed. Without valgrind
# (and its header) nothing is registered.
function(ov_add_memcheck_test name)
  cmake_parse_arguments(M "" "PROGRAM;MODE;TIMEOUT;PROCESSORS" "OPTIONS;ARGS" ${ARGN})
  if(NOT TARGET ovtest_memcheckpreload)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-isolated ${M_MODE}
                   ${PROJECT_SOURCE_DIR}/tests/support/run-memcheck $<TARGET_FILE:ovtest_memcheckpreload>
                   ${VALGRIND_PROGRAM} --error-exitcode=9 --leak-check=no -q ${M_OPTIONS}
                   -- $<TARGET_FILE:${M_PROGRAM}> ${M_ARGS})
  if(NOT M_TIMEOUT)
    set(M_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${M_TIMEOUT})
  if(M_PROCESSORS)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${M_PROCESSORS})
  endif()
endfunction()
