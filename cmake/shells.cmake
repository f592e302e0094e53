# Reads shell/shells.txt, the list of the shells, and shell/words.txt beside
# it into variables, and checks that shell/tests.txt starts every shell that
# a test runs in:
#   HOPDIR_SHELLS                 the names, in order
#   HOPDIR_SHELL_<name>_ALIASES   its other names
#   HOPDIR_SHELL_<name>_WHAT      what c is there
#   HOPDIR_SHELL_<name>_PIECES    what --init prints, in order
#   HOPDIR_SHELL_<name>_INSTALLED what is installed: FILE or FILE=A+B, bin:FILE
#   HOPDIR_SHELL_<name>_TESTS     the shells its tests run in
#   HOPDIR_SHELL_<name>_WORDS     the words --cmd refuses (words.txt beside it)
#   HOPDIR_SHELL_<name>_HOOKS     the functions the shell calls (words.txt)
#   HOPDIR_SHELL_PIECES           every file of shell/ the rows name
#   HOPDIR_SHELL_INSTALLED        every file installed into share/hopdir
#   HOPDIR_SHELL_BIN              every file installed into bin on Windows
#   HOPDIR_SHELL_TESTS            every shell a test runs in
# hopdir_cells(FILE ROW FIELD...): the cells of a row of FILE, between "|",
# each stripped into hopdir_FIELD, a list of its words but for WHAT; a row
# of another number of cells stops the build.
macro(hopdir_cells hopdir_in hopdir_line)
  string(REPLACE "|" ";" hopdir_cells "${hopdir_line}")
  set(hopdir_fields ${ARGN})
  list(LENGTH hopdir_cells hopdir_count)
  list(LENGTH hopdir_fields hopdir_want)
  if(NOT hopdir_count EQUAL hopdir_want)
    message(FATAL_ERROR "${hopdir_in}: a row needs ${hopdir_want} columns: ${hopdir_line}")
  endif()
  set(hopdir_column 0)
  foreach(hopdir_field IN LISTS hopdir_fields)
    list(GET hopdir_cells ${hopdir_column} hopdir_cell)
    string(STRIP "${hopdir_cell}" hopdir_cell)
    if(NOT hopdir_field STREQUAL "WHAT")
      string(REGEX REPLACE " +" ";" hopdir_cell "${hopdir_cell}")
    endif()
    set(hopdir_${hopdir_field} "${hopdir_cell}")
    math(EXPR hopdir_column "${hopdir_column} + 1")
  endforeach()
endmacro()

macro(hopdir_read_shells file)
  file(STRINGS ${file} hopdir_rows REGEX "^[^#].*[|]")
  set(HOPDIR_SHELLS "")
  set(HOPDIR_SHELL_PIECES "")
  set(HOPDIR_SHELL_INSTALLED "")
  set(HOPDIR_SHELL_BIN "")
  set(HOPDIR_SHELL_TESTS "")
  foreach(hopdir_row IN LISTS hopdir_rows)
    hopdir_cells(${file} "${hopdir_row}" NAME ALIASES WHAT PIECES INSTALLED TESTS)
    set(hopdir_name ${hopdir_NAME})
    list(APPEND HOPDIR_SHELLS ${hopdir_name})
    foreach(hopdir_field ALIASES WHAT PIECES INSTALLED TESTS)
      set(HOPDIR_SHELL_${hopdir_name}_${hopdir_field} "${hopdir_${hopdir_field}}")
    endforeach()
    set(HOPDIR_SHELL_${hopdir_name}_WORDS "")
    set(HOPDIR_SHELL_${hopdir_name}_HOOKS "")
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
  # words.txt: the names --cmd refuses, rows of the same shells and kind
  # adding up.
  get_filename_component(hopdir_dir ${file} DIRECTORY)
  file(STRINGS ${hopdir_dir}/words.txt hopdir_rows REGEX "^[^#].*[|]")
  foreach(hopdir_row IN LISTS hopdir_rows)
    hopdir_cells(${hopdir_dir}/words.txt "${hopdir_row}" FOR KIND NAMES)
    if(NOT hopdir_KIND MATCHES "^(words|hooks)$")
      message(FATAL_ERROR "${hopdir_dir}/words.txt: the kind is words or hooks: ${hopdir_row}")
    endif()
    string(TOUPPER ${hopdir_KIND} hopdir_KIND)
    foreach(hopdir_name IN LISTS hopdir_FOR)
      if(NOT hopdir_name IN_LIST HOPDIR_SHELLS)
        message(FATAL_ERROR "${hopdir_dir}/words.txt: no shell ${hopdir_name} in ${file}")
      endif()
      list(APPEND HOPDIR_SHELL_${hopdir_name}_${hopdir_KIND} ${hopdir_NAMES})
    endforeach()
  endforeach()
  # tests.txt: how the tests start each shell a row names in its tests.
  file(STRINGS ${hopdir_dir}/tests.txt hopdir_rows REGEX "^[^#].*[|]")
  set(hopdir_started "")
  foreach(hopdir_row IN LISTS hopdir_rows)
    string(REGEX MATCH "^[^ |]+" hopdir_name "${hopdir_row}")
    list(APPEND hopdir_started ${hopdir_name})
  endforeach()
  foreach(hopdir_name IN LISTS HOPDIR_SHELL_TESTS)
    if(NOT hopdir_name IN_LIST hopdir_started)
      message(FATAL_ERROR "${hopdir_dir}/tests.txt: no row for ${hopdir_name}, which ${file} tests")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES HOPDIR_SHELL_PIECES)
  list(REMOVE_DUPLICATES HOPDIR_SHELL_INSTALLED)
  list(REMOVE_DUPLICATES HOPDIR_SHELL_TESTS)
endmacro()
