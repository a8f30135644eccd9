# Tests that are built for Windows but fail or hang under Wine for work not
# done yet. Each is registered as skipped with its reason, never as passed,
# and runs again once its line here is removed.
set(GLYPHWASH_WINDOWS_PENDING
)

# Sets out_var to the reason test `name` is pending on Windows, or to "".
function(glyphwash_windows_pending name out_var)
  set(reason "")
  if(CMAKE_CROSSCOMPILING AND WIN32)
    foreach(entry IN LISTS GLYPHWASH_WINDOWS_PENDING)
      string(FIND "${entry}" "|" bar)
      string(SUBSTRING "${entry}" 0 ${bar} pending)
      if(pending STREQUAL name)
        math(EXPR bar "${bar} + 1")
        string(SUBSTRING "${entry}" ${bar} -1 reason)
      endif()
    endforeach()
  endif()
  set(${out_var} "${reason}" PARENT_SCOPE)
endfunction()

# Registers test `name` as skipped, with the reason in its output.
function(glyphwash_add_pending_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped on Windows: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped on Windows: "
                                          LABELS window)
endfunction()
