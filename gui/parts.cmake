# The windowed program's parts around the frame: the Assemble command, the list and
# message view, the about box and printing, as one library the program and its tests link.
set(CMAKE_AUTOMOC ON)
add_library(wtevparts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/about_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assemble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printing.cpp
)
target_include_directories(wtevparts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wtevparts PUBLIC tevcore Qt6::Widgets Qt6::PrintSupport)

# The platform the program is built for and its file name there, as the about box and
# the version record name them.
set(WTEVASM_PLATFORM ${CMAKE_SYSTEM_NAME})
set(WTEVASM_FILE_NAME wtevasm${CMAKE_EXECUTABLE_SUFFIX})
target_compile_definitions(wtevparts PRIVATE WTEVASM_PLATFORM="${WTEVASM_PLATFORM}")

# The version record the about box reads, with the project's version in it.
set(TEVASM_VERSION_TEXT ${PROJECT_VERSION})
set(WTEVASM_RECORD_DIR ${CMAKE_CURRENT_BINARY_DIR}/wtevasm-record)
configure_file(${CMAKE_CURRENT_LIST_DIR}/resources/version.txt.in ${WTEVASM_RECORD_DIR}/version.txt @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/resources/about.png ${WTEVASM_RECORD_DIR}/about.png COPYONLY)
qt_add_resources(wtevparts wtevasm_record PREFIX /wtevasm BASE ${WTEVASM_RECORD_DIR}
                 FILES ${WTEVASM_RECORD_DIR}/version.txt ${WTEVASM_RECORD_DIR}/about.png)
