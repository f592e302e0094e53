# Reads shell/shells.txt, the records of the shells, into variables:
#   HOPDIR_SHELLS                 the names, in order
#   HOPDIR_SHELL_<name>_ALIASES   its other names
#   HOPDIR_SHELL_<name>_WHAT      what c is there
#   HOPDIR_SHELL_<name>_PIECES    what --init prints, in order
#   HOPDIR_SHELL_<name>_INSTALLED what is installed: FILE or FILE=A+B, bin:FILE
#   HOPDIR_SHELL_<name>_TESTS     the shells its tests run in
#   HOPDIR_SHELL_<name>_WORDS     the words --cmd refuses ({NAME}: NAME's)
#   HOPDIR_SHELL_<name>_HOOKS     the functions the shell calls
#   HOPDIR_SHELL_PIECES           every file of shell/ the records name
#   HOPDIR_SHELL_INSTALLED        every file installed into share/hopdir
#   HOPDIR_SHELL_BIN              every file installed into bin on Windows
#   HOPDIR_SHELL_TESTS            every shell a test runs in
#   HOPDIR_SHELL_PACKAGES         the packages that bring those shells, as
#                                 Debian or npm names them, in order
# A key the list does not know, a field before the first name, or a shell
# that is tested without the fields that start it or a package that
# brings it stops the build: the tests and CI read the same file
# (tests/shell/manifest.sh), and trust it.
set(HOPDIR_SHELL_KEYS aliases "c is" pieces installed words hooks debian npm "npm path" checks tests
  "runs as" start-up runner call "user c" then pwd "cmd j" dump)
set(HOPDIR_SHELL_TEST_KEYS "runs as" start-up runner call "user c" pwd "cmd j")

macro(hopdir_read_shells file)
  # What the build reads holds no ";" or brackets, which CMake's lists
  # would take for their own; the tests' code, which may, is not read here
  # but for its keys.
  set(hopdir_manifest ${file})
  file(READ ${file} hopdir_text)
  string(REGEX REPLACE "[][;\\]" "" hopdir_text "${hopdir_text}")
  string(REPLACE "\n" ";" hopdir_lines "${hopdir_text}")
  set(HOPDIR_SHELLS "")
  set(hopdir_name "")
  set(hopdir_key "")
  foreach(hopdir_line IN LISTS hopdir_lines)
    if(hopdir_line MATCHES "^#" OR hopdir_line STREQUAL "")
      continue()
    elseif(hopdir_line MATCHES "^  (.*)")
      # One more line of the field above; only lists are read here.
      if(hopdir_key STREQUAL "")
        message(FATAL_ERROR "${file}: a line of no field: ${hopdir_line}")
      endif()
      string(REGEX REPLACE " +" ";" hopdir_more "${CMAKE_MATCH_1}")
      list(APPEND hopdir_value_${hopdir_key} ${hopdir_more})
    elseif(hopdir_line MATCHES "^([^:]+):(.*)")
      set(hopdir_k "${CMAKE_MATCH_1}")
      string(STRIP "${CMAKE_MATCH_2}" hopdir_v)
      if(hopdir_k STREQUAL "name")
        hopdir_end_shell()
        set(hopdir_name ${hopdir_v})
        list(APPEND HOPDIR_SHELLS ${hopdir_name})
        foreach(hopdir_each IN LISTS HOPDIR_SHELL_KEYS)
          string(MAKE_C_IDENTIFIER "${hopdir_each}" hopdir_each)
          set(hopdir_value_${hopdir_each} "")
          set(hopdir_has_${hopdir_each} FALSE)
        endforeach()
        set(hopdir_key "")
        continue()
      endif()
      string(REGEX REPLACE " [(][^)]*[)]$" "" hopdir_base "${hopdir_k}")
      if(NOT hopdir_base IN_LIST HOPDIR_SHELL_KEYS)
        message(FATAL_ERROR "${file}: no such key: ${hopdir_line}")
      endif()
      if(hopdir_name STREQUAL "")
        message(FATAL_ERROR "${file}: a field before the first name: ${hopdir_line}")
      endif()
      string(MAKE_C_IDENTIFIER "${hopdir_base}" hopdir_key)
      set(hopdir_has_${hopdir_key} TRUE)
      if(NOT hopdir_k STREQUAL hopdir_base)
        # One tested shell's own value: only the tests read it.
        set(hopdir_key one_shell)
        continue()
      endif()
      if(hopdir_key STREQUAL "c_is")
        set(hopdir_value_c_is "${hopdir_v}")
      else()
        string(REGEX REPLACE " +" ";" hopdir_value_${hopdir_key} "${hopdir_v}")
      endif()
    else()
      message(FATAL_ERROR "${file}: neither a field nor a line of one: ${hopdir_line}")
    endif()
  endforeach()
  hopdir_end_shell()

  set(HOPDIR_SHELL_PIECES "")
  set(HOPDIR_SHELL_INSTALLED "")
  set(HOPDIR_SHELL_BIN "")
  set(HOPDIR_SHELL_TESTS "")
  set(HOPDIR_SHELL_PACKAGES "")
  foreach(hopdir_name IN LISTS HOPDIR_SHELLS)
    # {NAME} among the words: the words of the record NAME.
    set(hopdir_words "")
    foreach(hopdir_word IN LISTS HOPDIR_SHELL_${hopdir_name}_WORDS)
      if(hopdir_word MATCHES "^{(.*)}$")
        if(NOT CMAKE_MATCH_1 IN_LIST HOPDIR_SHELLS)
          message(FATAL_ERROR "${file}: ${hopdir_name}'s words name no shell ${hopdir_word}")
        endif()
        list(APPEND hopdir_words ${HOPDIR_SHELL_${CMAKE_MATCH_1}_WORDS})
      else()
        list(APPEND hopdir_words ${hopdir_word})
      endif()
    endforeach()
    set(HOPDIR_SHELL_${hopdir_name}_WORDS "${hopdir_words}")
    list(APPEND HOPDIR_SHELL_PIECES ${HOPDIR_SHELL_${hopdir_name}_PIECES})
    list(APPEND HOPDIR_SHELL_TESTS ${HOPDIR_SHELL_${hopdir_name}_TESTS})
    foreach(hopdir_package IN LISTS HOPDIR_SHELL_${hopdir_name}_PACKAGES)
      string(REGEX REPLACE "@[^@]*$" "" hopdir_package "${hopdir_package}")
      list(APPEND HOPDIR_SHELL_PACKAGES ${hopdir_package})
    endforeach()
    foreach(hopdir_file IN LISTS HOPDIR_SHELL_${hopdir_name}_INSTALLED)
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
  list(REMOVE_DUPLICATES HOPDIR_SHELL_PACKAGES)
endmacro()

# The record read so far, into its variables; a tested shell must say how
# its tests start it.
macro(hopdir_end_shell)
  if(NOT hopdir_name STREQUAL "")
    set(HOPDIR_SHELL_${hopdir_name}_ALIASES "${hopdir_value_aliases}")
    set(HOPDIR_SHELL_${hopdir_name}_WHAT "${hopdir_value_c_is}")
    set(HOPDIR_SHELL_${hopdir_name}_PIECES "${hopdir_value_pieces}")
    set(HOPDIR_SHELL_${hopdir_name}_INSTALLED "${hopdir_value_installed}")
    set(HOPDIR_SHELL_${hopdir_name}_TESTS "${hopdir_value_tests}")
    set(HOPDIR_SHELL_${hopdir_name}_WORDS "${hopdir_value_words}")
    set(HOPDIR_SHELL_${hopdir_name}_HOOKS "${hopdir_value_hooks}")
    set(HOPDIR_SHELL_${hopdir_name}_PACKAGES ${hopdir_value_debian} ${hopdir_value_npm})
    if(NOT "${hopdir_value_tests}" STREQUAL "")
      foreach(hopdir_each IN LISTS HOPDIR_SHELL_TEST_KEYS)
        string(MAKE_C_IDENTIFIER "${hopdir_each}" hopdir_id)
        if(NOT hopdir_has_${hopdir_id})
          message(FATAL_ERROR "${hopdir_manifest}: ${hopdir_name} is tested, but has no \"${hopdir_each}:\"")
        endif()
      endforeach()
      if("${hopdir_value_debian}${hopdir_value_npm}" STREQUAL "")
        message(FATAL_ERROR "${hopdir_manifest}: ${hopdir_name} is tested, but no package brings it")
      endif()
    endif()
  endif()
endmacro()
