# Qt Test suites of the windowed program's parts, one binary each, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(CMAKE_AUTOMOC ON)
foreach(suite about_dialog assemble list_view printing)
  add_executable(${suite}_test ${CMAKE_CURRENT_LIST_DIR}/${suite}_test.cpp)
  target_link_libraries(${suite}_test PRIVATE wtevparts Qt6::Test)
  target_compile_definitions(${suite}_test PRIVATE TEVASM_BINARY="$<TARGET_FILE:tevasm>"
                                                   TEVASM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${suite}_test tevasm)
  add_test(NAME gui.${suite} COMMAND ${suite}_test)
  # Each suite gets settings of its own; no test touches the user's.
  set_tests_properties(gui.${suite} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/gui-config/${suite}")
endforeach()

include(GNUInstallDirs)
set(WTEVASM_INSTALLED
  ${CMAKE_INSTALL_MANDIR}/man1/wtevasm.1
  ${CMAKE_INSTALL_DATADIR}/applications/wtevasm.desktop
  ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/wtevasm.svg
  ${CMAKE_INSTALL_DOCDIR}/wtevasm.html)
if(TARGET wtevasm)
  list(APPEND WTEVASM_INSTALLED ${CMAKE_INSTALL_BINDIR}/wtevasm)
endif()
string(REPLACE ";" "|" WTEVASM_INSTALLED_ARG "${WTEVASM_INSTALLED}")
add_test(NAME gui.install
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/gui-install-test
                 "-DEXPECTED=${WTEVASM_INSTALLED_ARG}" -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
