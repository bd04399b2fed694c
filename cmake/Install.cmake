# cmake --install: the programs in bin/, their manual pages in share/man/man1/.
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
install(FILES ${TXPROM_MAN_DIR}/tx_prom.1 ${TXPROM_MAN_DIR}/tx_prom-sim.1 ${TXPROM_MAN_DIR}/tx_prom-info.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TXPROM_MAN_DIR}/tx_prom-rescue.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
