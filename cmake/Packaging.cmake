# What an installed Tarnwick holds besides its two programs (their install()
# rules sit beside their targets), and the Debian package CPack makes of it.
include(GNUInstallDirs)
set(tarnwick_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${tarnwick_packaging}/tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarnwick_packaging}/tarnwick.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${tarnwick_packaging}/tarnwick.1 ${tarnwick_packaging}/cadhost.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Sample drawings, the sample definition file and plot style tables: the
# files of examples/ that git tracks, looked up when installing (a demo or a
# test run may have left backups or edited copies beside them).
install(CODE "set(tarnwick_source_dir \"${PROJECT_SOURCE_DIR}\")
set(tarnwick_examples_dest \"${CMAKE_INSTALL_DATADIR}/tarnwick\")
include(\"${PROJECT_SOURCE_DIR}/cmake/PackagingExamples.cmake\")")

# Installing and packaging take what is built (scripts/package builds first);
# without this, CPack's walk over every target to check it takes longer than
# making the package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <tarnwick@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch plotting and title-block editing for drawings open in a CAD host")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnwick attaches to a running CAD host over D-Bus, lists the drawings
open in the active drawing's folder with their limits, scale factors and
title-block attribute values, plots the ticked ones in one run and writes
edited values back. cadhost, a stand-in CAD host that serves DXF drawings,
comes with it.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Libraries come from dpkg-shlibdeps; the platform plugins and Qt's own
# translations (the message boxes' buttons) are loaded at run time, so no
# library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plotted text: text styles map to these families (Arial and Times to Liberation, SHX fonts and
# Japanese big fonts to Liberation and IPA); Noto CJK covers Chinese and Korean big fonts.
# The examples of the README and the man pages run cadhost on a bus of its own
# (dbus-run-session and dbus-daemon, both from dbus-daemon) and walk it with gdbus
# (libglib2.0-bin).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2, fonts-ipafont-gothic | fonts-noto-cjk, fonts-ipafont-mincho | fonts-noto-cjk, dbus-daemon, libglib2.0-bin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
