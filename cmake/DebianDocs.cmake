# The documents a Debian package carries in /usr/share/doc/tx-prom: the
# copyright file (machine-readable; for the static programs also the C
# library and C++ runtime they carry), the changelog and the README; the
# lintian overrides, each with its reason; and, for the static programs,
# the Built-Using field (cmake/Packaging.cmake). Compressed files are
# compressed with gzip -9n, so that two builds give the same bytes.

set(TXPROM_MAINTAINER "tx_prom developers <tx-prom@localhost>" CACHE STRING
    "The packages' maintainer, as Name <address>; a packager sets their own")

set(TXPROM_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
set(TXPROM_DEBIAN_SOURCE ${PROJECT_SOURCE_DIR}/docs/debian)

# txprom_gzip(INPUT OUTPUT): OUTPUT is INPUT compressed, without a name or a
# time in its header.
function(txprom_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

# The static programs: the Debian source packages of the libraries that the
# link takes whole (the C library, the C++ library and GCC's runtime), from
# the files the compiler links, as "source (= version), ...".
set(TXPROM_STATIC_RUNTIME_COPYRIGHT "")
if(TXPROM_I686_STATIC)
  find_program(TXPROM_DPKG_QUERY dpkg-query)
  set(txprom_sources)
  foreach(library libc.a libstdc++.a libgcc.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 -print-file-name=${library}
                    OUTPUT_VARIABLE txprom_library OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${txprom_library}" txprom_library)
    if(TXPROM_DPKG_QUERY)
      execute_process(COMMAND ${TXPROM_DPKG_QUERY} -S ${txprom_library}
                      OUTPUT_VARIABLE txprom_owner RESULT_VARIABLE txprom_found
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(txprom_found EQUAL 0)
        string(REGEX REPLACE ":.*" "" txprom_owner "${txprom_owner}")
        set(txprom_format "\${source:Package} (= \${source:Version})")
        execute_process(COMMAND ${TXPROM_DPKG_QUERY} -W "-f=${txprom_format}" ${txprom_owner}
                        OUTPUT_VARIABLE txprom_source OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND txprom_sources "${txprom_source}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES txprom_sources)
  list(SORT txprom_sources)
  list(JOIN txprom_sources ", " TXPROM_BUILT_USING)
  if(NOT TXPROM_BUILT_USING)
    message(STATUS "Built-Using: the static libraries belong to no Debian package here; "
                   "the i386 package will not name their sources")
  endif()
  file(READ ${TXPROM_DEBIAN_SOURCE}/copyright-static-runtime TXPROM_STATIC_RUNTIME_COPYRIGHT)
endif()

configure_file(${TXPROM_DEBIAN_SOURCE}/copyright.in ${TXPROM_DEBIAN_DIR}/copyright @ONLY)
configure_file(${TXPROM_DEBIAN_SOURCE}/changelog.in ${TXPROM_DEBIAN_DIR}/changelog @ONLY)
file(READ ${TXPROM_DEBIAN_SOURCE}/lintian-overrides txprom_overrides)
if(TXPROM_I686_STATIC)
  file(READ ${TXPROM_DEBIAN_SOURCE}/lintian-overrides-static txprom_static_overrides)
  string(APPEND txprom_overrides "${txprom_static_overrides}")
endif()
file(CONFIGURE OUTPUT ${TXPROM_DEBIAN_DIR}/tx-prom CONTENT "${txprom_overrides}" @ONLY)
# The files read here: an edit of one configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${TXPROM_DEBIAN_SOURCE}/lintian-overrides ${TXPROM_DEBIAN_SOURCE}/lintian-overrides-static
             ${TXPROM_DEBIAN_SOURCE}/copyright-static-runtime)

txprom_gzip(${TXPROM_DEBIAN_DIR}/changelog ${TXPROM_DEBIAN_DIR}/changelog.gz)

# The packages' files bear the time of the changelog's last entry, as
# Debian's builds do, and not the time of the build (cpack reads it from
# SOURCE_DATE_EPOCH while it writes the archives).
file(STRINGS ${TXPROM_DEBIAN_DIR}/changelog txprom_trailer REGEX "^ -- .*  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*  " "" txprom_changelog_date "${txprom_trailer}")
execute_process(COMMAND date -u -d "${txprom_changelog_date}" +%s
                OUTPUT_VARIABLE TXPROM_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(CONFIGURE OUTPUT ${TXPROM_DEBIAN_DIR}/cpack-settings.cmake
     CONTENT "set(ENV{SOURCE_DATE_EPOCH} ${TXPROM_SOURCE_DATE_EPOCH})\n")
set(TXPROM_MAN_GZ)
foreach(page tx_prom.1 tx_prom-sim.1 tx_prom-info.1 tx_prom-rescue.7)
  txprom_gzip(${TXPROM_MAN_DIR}/${page} ${TXPROM_MAN_DIR}/${page}.gz)
  list(APPEND TXPROM_MAN_GZ ${TXPROM_MAN_DIR}/${page}.gz)
endforeach()
add_custom_target(txprom_debian_docs ALL DEPENDS ${TXPROM_DEBIAN_DIR}/changelog.gz ${TXPROM_MAN_GZ})
