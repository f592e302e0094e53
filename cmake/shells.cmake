# Reads shell/shells.txt, the list of the shells, into variables:
#   HOPDIR_SHELLS                 the names, in order
#   HOPDIR_SHELL_<name>_ALIASES   its other names
#   HOPDIR_SHELL_<name>_WHAT      what c is there
#   HOPDIR_SHELL_<name>_PIECES    what --init prints, in order
#   HOPDIR_SHELL_<name>_INSTALLED what is installed: FILE or FILE=A+B, bin:FILE
#   HOPDIR_SHELL_<name>_TESTS     the shells its tests run in
#   HOPDIR_SHELL_PIECES           every file of shell/ the rows name
#   HOPDIR_SHELL_INSTALLED        every file installed into share/hopdir
#   HOPDIR_SHELL_BIN              every file installed into bin on Windows
#   HOPDIR_SHELL_TESTS            every shell a test runs in
macro(hopdir_read_shells file)
  file(STRINGS ${file} hopdir_rows REGEX "^[^#].*[|]")
  set(HOPDIR_SHELLS "")
  set(HOPDIR_SHELL_PIECES "")
  set(HOPDIR_SHELL_INSTALLED "")
  set(HOPDIR_SHELL_BIN "")
  set(HOPDIR_SHELL_TESTS "")
  foreach(hopdir_row IN LISTS hopdir_rows)
    string(REPLACE "|" ";" hopdir_cells "${hopdir_row}")
    list(LENGTH hopdir_cells hopdir_count)
    if(NOT hopdir_count EQUAL 6)
      message(FATAL_ERROR "${file}: a row needs 6 columns: ${hopdir_row}")
    endif()
    set(hopdir_column 0)
    foreach(hopdir_field NAME ALIASES WHAT PIECES INSTALLED TESTS)
      list(GET hopdir_cells ${hopdir_column} hopdir_cell)
      string(STRIP "${hopdir_cell}" hopdir_cell)
      if(NOT hopdir_field STREQUAL "WHAT")
        string(REGEX REPLACE " +" ";" hopdir_cell "${hopdir_cell}")
      endif()
      set(hopdir_${hopdir_field} "${hopdir_cell}")
      math(EXPR hopdir_column "${hopdir_column} + 1")
    endforeach()
    set(hopdir_name ${hopdir_NAME})
    list(APPEND HOPDIR_SHELLS ${hopdir_name})
    foreach(hopdir_field ALIASES WHAT PIECES INSTALLED TESTS)
      set(HOPDIR_SHELL_${hopdir_name}_${hopdir_field} "${hopdir_${hopdir_field}}")
    endforeach()
    list(APPEND HOPDIR_SHELL_PIECES ${hopdir_PIECES})
    list(APPEND HOPDIR_SHELL_TESTS ${hopdir_TESTS})
    foreach(hopdir_file IN LISTS hopdir_INSTALLED)
      if(hopdir_file MATCHES "^bin:(.*)")
        list(APPEND HOPDIR_SHELL_BIN ${CMAKE_MATCH_1})
      elseif(hopdir_file MATCHES "^([^=]*)=(.*)")
        list(APPEND HOPDIR_SHELL_INSTALLED ${CMAKE_MATCH_1})
        string(REPLACE "+" ";" hopdir_parts "${CMAKE_MATCH_2}")
        list(APPEND HOPDIR_SHELL_PIECES ${hopdir_parts})
      else()
        list(APPEND HOPDIR_SHELL_INSTALLED ${hopdir_file})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES HOPDIR_SHELL_PIECES)
  list(REMOVE_DUPLICATES HOPDIR_SHELL_INSTALLED)
  list(REMOVE_DUPLICATES HOPDIR_SHELL_TESTS)
endmacro()
