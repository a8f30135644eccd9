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

# The window started under Wine on a private Xvfb and closed as a user closes
# it (tests/windows/window_smoke.sh); skipped without Xvfb and xdotool.
function(glyphwash_add_window_smoke_test program_target)
  add_test(NAME window_smoke_wine
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/window_smoke.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program_target}>
                   ${CMAKE_BINARY_DIR}/wineprefix-display)
  set_tests_properties(window_smoke_wine PROPERTIES
    ENVIRONMENT "${GLYPHWASH_TEST_ENVIRONMENT}" LABELS window SKIP_RETURN_CODE 77 TIMEOUT 120)
endfunction()
