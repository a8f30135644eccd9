# The command-line round trip under Wine: apply, then rollback, on a folder
# of accented names, including case-only renames and names that differ only
# by case, on the command line's executable target (tests/CMakeLists.txt);
# the test joins the others that scripts/test-windows runs.
function(glyphwash_add_cli_round_trip cli_target)
  add_test(NAME cli_round_trip_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/cli_round_trip.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${cli_target}>)
  set_tests_properties(cli_round_trip_wine PROPERTIES
    ENVIRONMENT "${GLYPHWASH_TEST_ENVIRONMENT}" TIMEOUT 120)
endfunction()

# The window under Wine on a private Xvfb, with Qt's windows platform: started
# and closed as a user closes it (tests/windows/window_smoke.sh), and Apply
# and Rollback driven from outside with xdotool (tests/windows/window_e2e.py),
# each in a prefix of its own, since each ends its prefix's processes when done.
# Both are skipped without Xvfb and xdotool.
function(glyphwash_add_window_smoke_test program_target)
  add_test(NAME window_smoke_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/window_smoke.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program_target}>
                   ${CMAKE_BINARY_DIR}/wineprefix-display)
  set_tests_properties(window_smoke_wine PROPERTIES
    ENVIRONMENT "${GLYPHWASH_TEST_ENVIRONMENT}" LABELS window SKIP_RETURN_CODE 77 TIMEOUT 120)
  # A screen smaller than the designed window, frame included.
  add_test(NAME window_smoke_small_screen_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/window_smoke.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program_target}>
                   ${CMAKE_BINARY_DIR}/wineprefix-display-small 1024x700)
  set_tests_properties(window_smoke_small_screen_wine PROPERTIES
    ENVIRONMENT "${GLYPHWASH_TEST_ENVIRONMENT}" LABELS window SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME window_e2e_wine
           COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/windows/window_e2e.py
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program_target}>
                   ${CMAKE_BINARY_DIR}/wineprefix-e2e
                   --artifacts ${CMAKE_BINARY_DIR}/window-e2e-artifacts)
  set_tests_properties(window_e2e_wine PROPERTIES
    ENVIRONMENT "${GLYPHWASH_TEST_ENVIRONMENT};LC_ALL=C.UTF-8" LABELS "e2e;window"
    SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()
