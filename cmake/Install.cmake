# cmake --install: the programs in bin/; their manual pages, compressed, in
# share/man/man1/ and man7/; the documents in share/doc/tx-prom/; the shell
# completions and the lintian overrides where bash-completion and lintian
# look for them.
include(GNUInstallDirs)

install(TARGETS tx_prom-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The real-PC program exists once its Linux host is in the tree.
foreach(program tx_prom tx_prom-info)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# tx_prom(1) goes in either way: it documents the command line that
# tx_prom-sim passes on to the utility, and tx_prom-sim(1) refers to it.
install(FILES ${TXPROM_MAN_DIR}/tx_prom.1.gz ${TXPROM_MAN_DIR}/tx_prom-sim.1.gz
              ${TXPROM_MAN_DIR}/tx_prom-info.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TXPROM_MAN_DIR}/tx_prom-rescue.7.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)

install(FILES ${TXPROM_DEBIAN_DIR}/copyright ${TXPROM_DEBIAN_DIR}/changelog.gz
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tx-prom)
install(FILES ${TXPROM_DEBIAN_DIR}/tx-prom DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
install(FILES ${TXPROM_COMPLETION_DIR}/tx_prom ${TXPROM_COMPLETION_DIR}/tx_prom-sim
              ${TXPROM_COMPLETION_DIR}/tx_prom-info
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
