# gui/ is built in rooms, lowest first. A file includes headers of its own room and of the
# rooms below it, never of one above, so that knowledge runs one way: documents, settings
# and the command table know no window, a view knows its document, the MDI client and the
# frame own and wire them. A new file fails here until it is given its room.
set(rooms
  "tables:commands settings profile keyboard_state message_box icons"
  "documents:documents"
  "editing:error_marks highlighter recovery"
  "parts:list_view assemble printing about_dialog options_dialog find_dialog"
  "views:editor_view list_doc_view doc_templates"
  "windows:mdi assemble_host"
  "frame:main_window app main")

set(level 0)
foreach(room ${rooms})
  string(REGEX REPLACE ":.*" "" name "${room}")
  string(REGEX REPLACE "^[^:]*:" "" members "${room}")
  string(REPLACE " " ";" members "${members}")
  foreach(member ${members})
    set(room_of_${member} ${level})
    set(room_name_${member} ${name})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB sources RELATIVE ${GUI} ${GUI}/*.h ${GUI}/*.cpp)
set(faults "")
foreach(source ${sources})
  get_filename_component(stem ${source} NAME_WE)
  if(NOT DEFINED room_of_${stem})
    string(APPEND faults "gui/${source} is in no room: give it one in tests/gui/check_rooms.cmake\n")
    continue()
  endif()
  file(STRINGS ${GUI}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" header "${line}")
    get_filename_component(target ${header} NAME_WE)
    # Headers from outside gui/ (the core's) stand below every room.
    if(NOT EXISTS ${GUI}/${header} OR NOT DEFINED room_of_${target})
      continue()
    endif()
    if(room_of_${target} GREATER room_of_${stem})
      string(APPEND faults "gui/${source} (${room_name_${stem}}) includes ${header} (${room_name_${target}})\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that run from a lower room up to a higher one:\n${faults}")
endif()
