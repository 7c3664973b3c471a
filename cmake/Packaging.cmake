# Install rules and the Debian package. `cmake --install <build> --prefix <prefix>` puts
# the programs into bin/, their manual pages into share/man/man1/ and the notices into
# share/doc/apfel/; `cpack -G DEB` in the build folder makes apfel_<version>_<arch>.deb
# of the same files under /usr.
include(GNUInstallDirs)

set(APFEL_PACKAGE_CONTACT "The apfel developers <apfel@example.org>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

set(staged ${PROJECT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/apfel)
set(font_notice ${PROJECT_SOURCE_DIR}/packaging/terminus-font-license.txt)

# The copyright file: the project's licence and the notice of the font built into both
# programs.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE APFEL_LICENSE_TEXT)
file(READ ${font_notice} APFEL_FONT_NOTICE)
string(STRIP "${APFEL_LICENSE_TEXT}" APFEL_LICENSE_TEXT)
string(STRIP "${APFEL_FONT_NOTICE}" APFEL_FONT_NOTICE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${font_notice})
configure_file(packaging/copyright.in ${staged}/copyright @ONLY)

# Manual pages with the version filled in, and the changelog; compressed as Debian keeps
# them (-n: no name or time stamp inside, so the same sources give the same bytes).
set(compressed)
foreach(page apfel.1 apfel-render.1)
  configure_file(man/${page}.in ${staged}/${page} @ONLY)
endforeach()
configure_file(packaging/changelog ${staged}/changelog COPYONLY)
foreach(file apfel.1 apfel-render.1 changelog)
  add_custom_command(OUTPUT ${staged}/${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${staged}/${file}
    WORKING_DIRECTORY ${staged}
    VERBATIM)
  list(APPEND compressed ${staged}/${file}.gz)
endforeach()
add_custom_target(apfel_packaging_files ALL DEPENDS ${compressed})

set(programs apfel-render)
if(TARGET apfel)
  list(PREPEND programs apfel)
endif()
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${staged}/apfel.1.gz ${staged}/apfel-render.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE ${font_notice} ${staged}/copyright ${staged}/changelog.gz DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME apfel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The apfel developers")
set(CPACK_PACKAGE_CONTACT ${APFEL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer of the escape-time fractal z <- z^2 + c")
# Read here: a description file read by the generator gets its "<" written as "&lt;".
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt CPACK_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: computed by dpkg-shlibdeps from the shared libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # A package for the target: dpkg-shlibdeps looks for its libraries among the installed
  # packages of that architecture (scripts/setup.sh --cross ARCH --package installs them).
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${APFEL_CROSS_ARCH})
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/cross-cpack.cmake
       "set(ENV{DEB_HOST_ARCH} ${APFEL_CROSS_ARCH})\nset(ENV{DEB_HOST_MULTIARCH} ${APFEL_CROSS_MULTIARCH})\n")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/cross-cpack.cmake)
endif()
include(CPack)
