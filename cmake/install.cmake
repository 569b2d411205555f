# What `cmake --install` puts beside the programs, and the Debian packages CPack builds from it:
#   bedwise         the application, its modules, desktop file, icons, metainfo, manual, and the
#                   alarms' systemd user unit (no autostart entry: each person writes their own)
#   bedwise-server  the record service, its manual and its systemd unit
# The programs' install rules live beside their targets (app/, service/, resources/).

find_program(AWK_PROGRAM NAMES awk mawk gawk REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

# Manual pages, made from the programs' own --help texts so the two always agree.
function(bedwise_manpage target component seealso)
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "\"$0\" --help | \"$1\" -v name=\"$2\" -v version=\"$3\" -v seealso=\"$4\" -f \"$5\" > \"$6\""
            $<TARGET_FILE:${target}> ${AWK_PROGRAM} ${target} ${PROJECT_VERSION} ${seealso}
            ${PROJECT_SOURCE_DIR}/cmake/help2man.awk ${page}
    COMMAND ${GZIP_PROGRAM} -9nf ${page}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/help2man.awk
    COMMENT "Manual page ${target}(1)"
    VERBATIM)
  add_custom_target(${target}_manpage ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# Per package: the copyright notice and a changelog, as Debian wants them in every package.
set(BEDWISE_RELEASE_DATE "Tue, 15 Dec 2026 09:00:00 +0000")
function(bedwise_package_docs package component)
  set(dir ${PROJECT_BINARY_DIR}/doc/${package})
  file(MAKE_DIRECTORY ${dir})
  configure_file(${PROJECT_SOURCE_DIR}/resources/copyright.in ${dir}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/changelog.in ${dir}/changelog @ONLY)
  add_custom_command(
    OUTPUT ${dir}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${dir}/changelog
    DEPENDS ${dir}/changelog
    VERBATIM)
  add_custom_target(${package}_changelog ALL DEPENDS ${dir}/changelog.gz)
  install(FILES ${dir}/copyright ${dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component})
endfunction()

# A systemd unit, made when it is installed: its ExecStart names the program where this install
# puts it (the package's /usr/bin, not the prefix the build was configured with). Under
# <prefix>/lib/systemd, which systemd reads for /usr and /usr/local alike.
function(bedwise_install_unit template name destination component)
  set(made ${PROJECT_BINARY_DIR}/systemd/${component}/${name})
  install(CODE "
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(\"${template}\" \"${made}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE FILES \"${made}\")
  " COMPONENT ${component})
endfunction()

set(BEDWISE_PACKAGER "Bedwise developers <packages@bedwise.org>" CACHE STRING "Maintainer named in the packages")
set(components "")
if(TARGET bedwise)
  bedwise_manpage(bedwise bedwise "bedwise-server(1)")
  bedwise_package_docs(bedwise bedwise)
  # The alarms with the window closed: no autostart entry for every user of the machine. Bedwise
  # writes the person's own (~/.config/autostart) when they ask for it in Settings or confirm their
  # first alarm; the systemd user unit is the alternative (systemctl --user enable --now bedwise.service).
  bedwise_install_unit(${PROJECT_SOURCE_DIR}/resources/systemd/bedwise.service.in bedwise.service lib/systemd/user
                       bedwise)
  list(APPEND components bedwise)
endif()
if(TARGET bedwise-server)
  bedwise_manpage(bedwise-server server "bedwise(1), systemd.exec(5)")
  bedwise_package_docs(bedwise-server server)
  bedwise_install_unit(${PROJECT_SOURCE_DIR}/resources/bedwise-server.service.in bedwise-server.service
                       lib/systemd/system server)
  list(APPEND components server)
endif()

set(CPACK_PACKAGE_NAME bedwise)
set(CPACK_PACKAGE_VENDOR "Bedwise developers")
set(CPACK_PACKAGE_CONTACT "${BEDWISE_PACKAGER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${BEDWISE_HOMEPAGE}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# Packages are made from a finished build: CPack does not build everything again first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR and the prefix /usr, so the rules that place files by the prefix (the
# units' ExecStart) place them as on the system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BEDWISE_PACKAGER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_BEDWISE_PACKAGE_NAME bedwise)
set(CPACK_DEBIAN_BEDWISE_PACKAGE_SECTION utils)
# Plugins Qt loads by name, which the libraries' own dependencies do not name.
set(CPACK_DEBIAN_BEDWISE_PACKAGE_RECOMMENDS "qt6-wayland, xdg-desktop-portal, qt6-translations-l10n")
set(CPACK_DEBIAN_BEDWISE_PACKAGE_SUGGESTS "bedwise-server")
set(CPACK_DEBIAN_BEDWISE_DESCRIPTION "keep a consistent sleep schedule
Bedwise keeps the last fourteen nights of bedtimes and wake times and shows
what they add up to as a sleep debt and a functioning percentage. It counts
down to tonight's bedtime, reminds you half an hour before it and at bedtime,
wakes you with an alarm and has a sleep mode, a weekly alarm table, goals and
a page on what too little sleep does.

The data stays on this computer in a record service built into the program,
or on a bedwise-server of your own.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME bedwise-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "record service for Bedwise
bedwise-server serves the record service that Bedwise keeps its data in, for
a household or a provider: the same small REST protocol (version 1) that the
program's built-in service speaks, over HTTP on loopback or HTTPS.

The package includes a hardened systemd unit; it is not started until
enabled.")

include(CPack)
