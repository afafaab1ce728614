# What `cmake --install` puts where, and the Debian package CPack makes of it.
#
#   bin/                        the programs
#   share/man/man1/             one manual page per program
#   share/doc/telvigil/         README, LICENSE, the examples
#   lib/systemd/system/         the monitoring service (installed, not enabled)
include(GNUInstallDirs)

set(TELVIGIL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit is installed, relative to the prefix")

# Every program of the suite that this tree builds, with its manual page.
set(TELVIGIL_PROGRAMS telvig setupwz scripto diskprep ringhold)
set(TELVIGIL_INSTALLED_PROGRAMS "")
foreach(program ${TELVIGIL_PROGRAMS})
  if(NOT TARGET ${program})
    continue()
  endif()
  list(APPEND TELVIGIL_INSTALLED_PROGRAMS ${program})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${CMAKE_SOURCE_DIR}/man/${program}.1)
  if(EXISTS ${page})
    # The version in the page's title line is the suite's.
    configure_file(${page} ${CMAKE_BINARY_DIR}/man/${program}.1 @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(WARNING "${program} has no manual page (man/${program}.1)")
  endif()
endforeach()

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN ".gitattributes" EXCLUDE PATTERN "*.sh" EXCLUDE)
install(PROGRAMS examples/monitor.sh DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES service/telvigil@.service DESTINATION ${TELVIGIL_SYSTEMD_UNIT_DIR})

# cpack -G DEB (in the build folder) makes telvigil_<version>_<arch>.deb.
# Its dependencies are found by dpkg-shlibdeps from the programs
# themselves, so only the runtime libraries they link are listed.
set(CPACK_PACKAGE_NAME telvigil)
set(CPACK_PACKAGE_VENDOR "The Telvigil developers")
set(CPACK_PACKAGE_CONTACT "The Telvigil developers <telvigil@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "TELVIG watches an analogue telephone line through a Hayes modem's ring indicator,\
 tells distinctive rings apart, logs calls and switches forwarding, notification,\
 answer-beep-hangup and wake-up calls by day schedules; SETUPWZ, SCRIPTO, DISKPREP and\
 RINGHOLD help set it up and hand the line to other software.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs that DISKPREP runs for floppy images; nothing else needs them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mtools")
set(CPACK_STRIP_FILES ON)
include(CPack)
