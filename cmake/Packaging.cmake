# cpack -G DEB: a Debian package of what cmake --install puts in place, with
# the documents Debian's policy asks for (cmake/Install.cmake installs them)
# and the maintainer of cmake/DebianDocs.cmake.
set(CPACK_PACKAGE_NAME tx-prom)  # Debian names allow no underscore
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tx_prom developers")
set(CPACK_PACKAGE_CONTACT "${TXPROM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TXPROM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "video BIOS EEPROM utility for NV-family display adapters")
set(CPACK_PACKAGE_DESCRIPTION
    "Saves, compares, checks, write-protects and re-programs the video BIOS
EEPROM of PCI and AGP display adapters built on NV-family chips (TNT to
NV20). tx_prom works on a real card as root; tx_prom-sim runs the same
program on a simulated PC, to rehearse a flash before touching hardware;
tx_prom-info looks at an image file, and at the PC's display adapters,
before anything is flashed.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The 32-bit static programs need no library: an i386 package that depends
# on nothing, and names in Built-Using the sources of the C library and C++
# runtime that the link took. Otherwise the libraries the programs link are
# found by dpkg-shlibdeps (dpkg-dev); without it, name the ones a C++
# program of this compiler needs.
find_program(TXPROM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TXPROM_I686_STATIC)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  if(TXPROM_BUILT_USING)
    # CPack writes no Built-Using of its own: the field goes on the line
    # after Priority, which CPack writes as it is given.
    string(APPEND CPACK_DEBIAN_PACKAGE_PRIORITY "\nBuilt-Using: ${TXPROM_BUILT_USING}")
  endif()
elseif(TXPROM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

set(CPACK_PROJECT_CONFIG_FILE ${TXPROM_DEBIAN_DIR}/cpack-settings.cmake)

include(CPack)
