# Run by CPack on its staging folder before the package is built. In the
# Debian package the table is a conffile in /etc, so dpkg keeps a user's edit
# on upgrade (and asks when the shipped default changed too); the program
# reaches it through a link in its own folder. The link is absolute, as
# Debian policy wants for a link between top-level folders (/usr and /etc);
# the program resolves its own path, not the link's, so it still reads
# <its folder>/glyphwash.ini and follows the link from there.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(table "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/glyphwash/glyphwash.ini")
set(conffile "${root}/etc/glyphwash/glyphwash.ini")
if(NOT EXISTS "${table}" OR IS_SYMLINK "${table}")
  message(FATAL_ERROR "The staged table is not a plain file: ${table}")
endif()

file(MAKE_DIRECTORY "${root}/etc/glyphwash")
file(RENAME "${table}" "${conffile}")
file(CREATE_LINK /etc/glyphwash/glyphwash.ini "${table}" SYMBOLIC)
