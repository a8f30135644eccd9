# The manual page glyphwash(1), made at build time by help2man from the built
# program's --help and --version, so that the commands, options and exit
# status it documents are always those of the program. What --help does not
# say (the window, the files, the environment, examples) comes from
# data/packaging/glyphwash.h2m. The page is compressed as Debian wants it
# (gzip -9n: best compression, no name or time stamp inside).

find_program(GLYPHWASH_HELP2MAN help2man)
find_program(GLYPHWASH_GZIP gzip)
if(NOT GLYPHWASH_HELP2MAN OR NOT GLYPHWASH_GZIP)
  message(FATAL_ERROR "The manual page needs help2man and gzip: apt-get install help2man gzip")
endif()

set(glyphwash_man_include ${PROJECT_SOURCE_DIR}/data/packaging/glyphwash.h2m)
set(glyphwash_man_wrapper ${PROJECT_SOURCE_DIR}/cmake/help_for_man.sh)
set(glyphwash_man_page ${CMAKE_BINARY_DIR}/packaging/glyphwash.1)

# The page's date is the latest changelog entry's, so that building the same
# release again gives the same bytes.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/packaging/changelog glyphwash_changelog_trailer
     REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" glyphwash_changelog_date "${glyphwash_changelog_trailer}")
execute_process(COMMAND date -u -d "${glyphwash_changelog_date}" +%s
                OUTPUT_VARIABLE glyphwash_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

add_custom_command(
  OUTPUT ${glyphwash_man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${glyphwash_release_epoch}
          ${GLYPHWASH_HELP2MAN} --no-info --section=1 --include=${glyphwash_man_include}
          --output=${glyphwash_man_page}
          "--help-option=$<TARGET_FILE:glyphwash> --help"
          "--version-option=$<TARGET_FILE:glyphwash> --version"
          ${glyphwash_man_wrapper}
  COMMAND ${GLYPHWASH_GZIP} -9nf ${glyphwash_man_page}
  DEPENDS glyphwash ${glyphwash_man_include} ${glyphwash_man_wrapper}
          ${PROJECT_SOURCE_DIR}/data/packaging/changelog
  COMMENT "Making the manual page glyphwash(1)"
  VERBATIM)
add_custom_target(glyphwash_man_page ALL DEPENDS ${glyphwash_man_page}.gz)
