# What `cmake --install` puts where, and the Debian package CPack makes of it.
#
#   bin/                        the programs
#   share/man/man1/             one manual page per program, and man5/ (the
#                               configuration file), man8/ (the service)
#   share/doc/telvigil/         README, LICENSE, copyright, changelog, the examples
#   lib/systemd/system/         the monitoring service and, with telvigil-web,
#                               the page's (installed, not enabled)
#   lib/sysusers.d/             the services' users
include(GNUInstallDirs)

set(TELVIGIL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit is installed, relative to the prefix")
set(TELVIGIL_SYSUSERS_DIR "lib/sysusers.d" CACHE STRING
    "Where the service user's sysusers.d file is installed, relative to the prefix")

find_program(TELVIGIL_GZIP gzip REQUIRED)

# A manual page with the suite's version in its title line, compressed as
# Debian and man-db expect (gzip -n: the same bytes at every build).
function(telvigil_manual_page source section)
  get_filename_component(name ${source} NAME)
  set(page ${CMAKE_BINARY_DIR}/man/${name})
  configure_file(${source} ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${TELVIGIL_GZIP} -9 -n -c ${page} > ${page}.gz
                     DEPENDS ${page} ${source}
                     COMMENT "Compressing the manual page ${name}")
  set_property(GLOBAL APPEND PROPERTY TELVIGIL_MANUAL_PAGES ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# Every program of the suite that this tree builds, with its manual page.
set(TELVIGIL_PROGRAMS telvig setupwz scripto diskprep ringhold telvigil-web)
set(TELVIGIL_INSTALLED_PROGRAMS "")
foreach(program ${TELVIGIL_PROGRAMS})
  if(NOT TARGET ${program})
    continue()
  endif()
  list(APPEND TELVIGIL_INSTALLED_PROGRAMS ${program})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(EXISTS ${CMAKE_SOURCE_DIR}/man/${program}.1)
    telvigil_manual_page(${CMAKE_SOURCE_DIR}/man/${program}.1 1)
  else()
    message(WARNING "${program} has no manual page (man/${program}.1)")
  endif()
endforeach()
# The configuration file and the service.
telvigil_manual_page(${CMAKE_SOURCE_DIR}/man/linex.cfg.5 5)
telvigil_manual_page(${CMAKE_SOURCE_DIR}/man/telvigil@.service.8 8)
get_property(telvigil_pages GLOBAL PROPERTY TELVIGIL_MANUAL_PAGES)
add_custom_target(telvigil_manual_pages ALL DEPENDS ${telvigil_pages})

# The Debian package's own documents: the licence in the machine-readable
# form (made from LICENSE, so the two never differ) and its changelog.
set(TELVIGIL_DEB_VERSION ${PROJECT_VERSION}-1)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE licence_lines)
list(SUBLIST licence_lines 4 -1 licence_lines)  # after the title and the copyright line
set(TELVIGIL_LICENSE_BODY "")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND TELVIGIL_LICENSE_BODY " .\n")
  else()
    string(APPEND TELVIGIL_LICENSE_BODY " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" TELVIGIL_LICENSE_BODY "${TELVIGIL_LICENSE_BODY}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   COMMAND ${TELVIGIL_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                           > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
add_custom_target(telvigil_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)

install(FILES README.md LICENSE ${CMAKE_BINARY_DIR}/packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN ".gitattributes" EXCLUDE PATTERN "*.sh" EXCLUDE)
file(GLOB telvigil_example_scripts ${CMAKE_SOURCE_DIR}/examples/*.sh)
install(PROGRAMS ${telvigil_example_scripts} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES service/telvigil@.service DESTINATION ${TELVIGIL_SYSTEMD_UNIT_DIR})
# The service's user, made by systemd-sysusers (and by the package's
# postinst at install).
install(FILES packaging/telvigil.sysusers DESTINATION ${TELVIGIL_SYSUSERS_DIR} RENAME telvigil.conf)
# The page's service and its user, with the page. The unit names the
# program by the prefix of this install (the package's /usr, or --prefix),
# so it is filled in when installing, not when configuring.
if(TARGET telvigil-web)
  set(web_unit ${CMAKE_BINARY_DIR}/service/telvigil-web.service)
  install(CODE "
    set(TELVIGIL_WEB_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/telvigil-web\")
    configure_file(\"${CMAKE_SOURCE_DIR}/service/telvigil-web.service.in\" \"${web_unit}\" @ONLY)
    file(INSTALL \"${web_unit}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TELVIGIL_SYSTEMD_UNIT_DIR}\")")
  install(FILES packaging/telvigil-web.sysusers DESTINATION ${TELVIGIL_SYSUSERS_DIR} RENAME telvigil-web.conf)
endif()
# A first upload that closes no bug report is this package's normal state.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME telvigil)

# cpack -G DEB (in the build folder) makes telvigil_<version>_<arch>.deb.
# Its dependencies are found by dpkg-shlibdeps from the programs
# themselves, so only the runtime libraries they link are listed.
set(CPACK_PACKAGE_NAME telvigil)
set(CPACK_PACKAGE_VENDOR "The Telvigil developers")
set(CPACK_PACKAGE_CONTACT "The Telvigil developers <telvigil@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "TELVIG watches an analogue telephone line through a Hayes modem's ring
indicator, tells distinctive rings apart, logs calls and switches
forwarding, notification, answer-beep-hangup and wake-up calls by day
schedules; SETUPWZ, SCRIPTO, DISKPREP and RINGHOLD help set it up and hand
the line to other software.")
if(TARGET telvigil-web)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\ntelvigil-web shows the call history in a browser.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs that DISKPREP runs for floppy images; nothing else needs them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mtools")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
