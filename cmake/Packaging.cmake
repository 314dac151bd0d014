# `cpack -G DEB` in the build folder: vesk-q84d_<version>_<arch>.deb, installing under /usr
# (the bundles into /usr/lib/vst3 and /usr/lib/lv2, the Standalone and the tools into
# /usr/bin, the Standalone's menu entry, icons and AppStream description under /usr/share).
# dpkg-shlibdeps works out the linked libraries' dependencies from the built binaries; what
# the framework opens itself at run time is listed below. Every install component goes into
# the one package. tests/packaging checks it with lintian.
set(CPACK_PACKAGE_NAME "vesk-q84d")
set(CPACK_PACKAGE_VENDOR "${VESK_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "optical saturator: VST3, LV2 and CLAP plug-ins, standalone and tools")
# Debian's lines stay within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A circuit-level model of an analogue channel: an input amplifier, three tone
cells, a lamp-and-LDR optical cell that compresses as the lamp heats and an
output amplifier, run up to 16x oversampled. This package holds the VST3, LV2
and CLAP plug-ins, found by Linux hosts in /usr/lib/vst3, /usr/lib/lv2 and
/usr/lib/clap, the standalone application (vesk-q84d), the offline renderer
(vesk-q84d-render) and the measurement tool (vesk-q84d-analyze).")
set(CPACK_PACKAGE_CONTACT "Vesk Audio <support@veskaudio.com>")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESK_COMPANY_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens the X11 extension libraries with dlopen rather than linking them. Without
# libXext it opens no window at all; without the others it still runs, with plain cursors and
# with screen sizes from the core protocol.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
