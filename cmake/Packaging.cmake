# Installation (cmake --install) and the Debian package (cpack -G DEB).
#
# The program finds its substitution table as "<its own resolved path>.ini",
# so the real executable lives in a folder of its own with the table beside
# it, and bin/ holds only a relative link to it:
#
#   bin/glyphwash                  -> ../lib/glyphwash/glyphwash
#   lib/glyphwash/glyphwash           the program
#   lib/glyphwash/window/glyphwash-window.so   the window, which the program loads
#   lib/glyphwash/glyphwash.ini       the table the program reads (the user's to edit)
#   share/glyphwash/glyphwash.ini     the default table as shipped, for reference
#   share/glyphwash/glyphwash-ascii.ini   the ASCII table: every script to ASCII
#   share/applications/glyphwash.desktop
#   share/icons/hicolor/scalable/apps/glyphwash.svg
#   share/metainfo/org.example.glyphwash.metainfo.xml   for software centres
#   share/man/man1/glyphwash.1.gz                        (cmake/ManPage.cmake)
#   share/locale/<lang>/LC_MESSAGES/glyphwash.mo          the translations (po/)
#   share/doc/glyphwash/copyright, changelog.gz          where Debian keeps them
#
# The live table is copied from the default only when it is missing, so a
# reinstall or an upgrade never overwrites the user's edits. In the Debian
# package the table is the conffile /etc/glyphwash/glyphwash.ini instead, and
# lib/glyphwash/glyphwash.ini links to it (cmake/DebTableConffile.cmake).

set(GLYPHWASH_PROGRAM_DIR lib/glyphwash)

install(TARGETS glyphwash RUNTIME DESTINATION ${GLYPHWASH_PROGRAM_DIR})
if(TARGET glyphwash_window)
  # In a folder of its own: a shared object right in lib/glyphwash would make
  # CPack add ldconfig calls to the package's scripts, as for a library.
  install(TARGETS glyphwash_window LIBRARY DESTINATION ${GLYPHWASH_PROGRAM_DIR}/window)
endif()

set(glyphwash_bin_link ${CMAKE_BINARY_DIR}/packaging/bin/glyphwash)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
file(CREATE_LINK ../${GLYPHWASH_PROGRAM_DIR}/glyphwash ${glyphwash_bin_link} SYMBOLIC)
install(FILES ${glyphwash_bin_link} DESTINATION bin)

install(FILES ${PROJECT_SOURCE_DIR}/data/glyphwash.ini ${PROJECT_SOURCE_DIR}/data/glyphwash-ascii.ini
        DESTINATION share/glyphwash)
install(FILES ${PROJECT_SOURCE_DIR}/data/glyphwash.desktop DESTINATION share/applications)
# Shell completion, where each shell looks for that of installed programs
# (bash-completion and fish also below every XDG data folder, so under
# /usr/local too; zsh in Debian's folder for packages).
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/glyphwash.bash
        DESTINATION share/bash-completion/completions RENAME glyphwash)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/_glyphwash DESTINATION share/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/glyphwash.fish
        DESTINATION share/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/data/glyphwash.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.example.glyphwash.metainfo.xml DESTINATION share/metainfo)

include(${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake)
install(FILES ${glyphwash_man_page}.gz DESTINATION share/man/man1)

# The package is native (its version has no Debian revision), so its Debian
# changelog is changelog.gz, compressed without a name or time stamp inside.
set(glyphwash_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(
  OUTPUT ${glyphwash_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/packaging/changelog ${glyphwash_changelog}
  COMMAND ${GLYPHWASH_GZIP} -9nf ${glyphwash_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(glyphwash_changelog ALL DEPENDS ${glyphwash_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/packaging/copyright ${glyphwash_changelog}.gz
        DESTINATION share/doc/glyphwash)

# Evaluated at install time, where CMAKE_INSTALL_PREFIX is the prefix given to
# cmake --install (or CPack's staging folder). A link, even a dangling one,
# counts as the user's table too: never write through it.
set(glyphwash_install_table [[
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(table "${prefix}/@GLYPHWASH_PROGRAM_DIR@/glyphwash.ini")
  if(EXISTS "${table}" OR IS_SYMLINK "${table}")
    message(STATUS "Keeping the existing table: ${table}")
  else()
    message(STATUS "Installing: ${table}")
    file(COPY_FILE "${prefix}/share/glyphwash/glyphwash.ini" "${table}")
  endif()
]])
string(CONFIGURE "${glyphwash_install_table}" glyphwash_install_table @ONLY)
install(CODE "${glyphwash_install_table}")

# --- Debian package ---
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphwash)
set(CPACK_PACKAGE_VENDOR "Glyphwash developers")
set(CPACK_PACKAGE_CONTACT "Glyphwash developers <glyphwash@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove diacritics from file and folder names")
set(CPACK_PACKAGE_DESCRIPTION
    "Glyphwash lists the files and folders of one folder with a proposed new name\n"
    "for each, made by an editable substitution table that turns accented letters\n"
    "into plain ones. Review and correct the names, rename the batch at once, and\n"
    "roll it back later, also after a restart.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the linked libraries (Qt, ICU, the C++ runtime); the
# platform plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own texts in the window (the standard buttons, the line editor's
# menu) in the user's language; without it they stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

set(glyphwash_conffiles ${CMAKE_BINARY_DIR}/packaging/conffiles)
file(WRITE ${glyphwash_conffiles} "/etc/glyphwash/glyphwash.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${glyphwash_conffiles})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebTableConffile.cmake)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/")

include(CPack)
