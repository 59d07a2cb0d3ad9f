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
  # SCREEN WxHxD: the private Xvfb's screen, when a test needs another than 1280x800.
  if(T_SCREEN)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "XVFB_SCREEN=${T_SCREEN}")
  endif()
endfunction()
