# `cpack -G DEB` in the build folder: vesk-q84d_<version>_<arch>.deb, installing under /usr
# (the bundles into /usr/lib/vst3 and /usr/lib/lv2, the Standalone and the tools into
# /usr/bin). dpkg-shlibdeps works out the library dependencies from the built binaries.
set(CPACK_PACKAGE_NAME "vesk-q84d")
set(CPACK_PACKAGE_VENDOR "${VESK_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vesk Q84D optical saturator: VST3 and LV2 plug-in, standalone and offline renderer")
set(CPACK_PACKAGE_DESCRIPTION
    "A circuit-level model of an analogue channel: an input amplifier, three tone cells, a
lamp-and-LDR optical cell that compresses as the lamp heats and an output amplifier, run up
to 16x oversampled. This package holds the VST3 and LV2 plug-ins, found by Linux hosts in
/usr/lib/vst3 and /usr/lib/lv2, the standalone application (vesk-q84d) and the offline
renderer (vesk-q84d-render).")
set(CPACK_PACKAGE_CONTACT "Vesk Audio <support@veskaudio.com>")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESK_COMPANY_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
