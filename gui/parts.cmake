# The windowed program's parts around the frame: the Assemble command, the list and
# message view, the about box and printing, as one library the program and its tests link.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
add_library(wtevparts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/assemble.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_view.cpp
)
target_include_directories(wtevparts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wtevparts PUBLIC tevcore Qt6::Widgets Qt6::PrintSupport)
