# Where an install puts the windowed program and what a desktop needs of it.
include(GNUInstallDirs)
if(TARGET wtevasm)
  install(TARGETS wtevasm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/wtevasm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/wtevasm.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/wtevasm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The program shows its help page from its own resources; the copy here is for reading without it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/help.html DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME wtevasm.html)
