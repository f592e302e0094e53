# Turns the files of shell/ into what is installed and what hopdir --init
# prints, from one text each: run as
#   cmake -DSOURCE_DIR=... -DSTAGE_DIR=... -DGEN_DIR=... -DSHARE_DIR=... -P shell_files.cmake
# Every file has @HOPDIR_SHARE_DIR@ replaced by SHARE_DIR, the folder they
# are installed in. The word HOPDIR_CMD is the name of what the code
# defines (c, and ci as HOPDIR_CMDi): --init --cmd NAME fills it in, the
# installed files have c. shell/shells.txt names the shells, their pieces,
# what is installed and the names --cmd refuses. STAGE_DIR receives the
# files as they are installed
# (hopdir.sh is the sh core followed by the lines that load bash's and
# zsh's completion from beside it); GEN_DIR receives shell_files.cpp, which
# holds every piece --init puts together, byte for byte, and the table of
# the shells.
cmake_minimum_required(VERSION 3.16)

foreach(var SOURCE_DIR STAGE_DIR GEN_DIR SHARE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "shell_files.cmake needs -D${var}=...")
  endif()
endforeach()

include(${SOURCE_DIR}/cmake/shells.cmake)
hopdir_read_shells(${SOURCE_DIR}/shell/shells.txt)
set(pieces ${HOPDIR_SHELL_PIECES})
file(MAKE_DIRECTORY ${STAGE_DIR} ${GEN_DIR}/pieces ${GEN_DIR}/named)
foreach(piece ${pieces})
  set(source ${SOURCE_DIR}/shell/${piece})
  file(READ ${source} hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "shell/${piece} is empty")
  endif()
  # Read as text, a file loses its carriage returns (c.cmd has them): only
  # one that names the place or c is, and it may have none. pieces/ keeps
  # the placeholder for --init, named/ has c, as installed.
  file(READ ${source} text)
  if(text MATCHES "@HOPDIR_SHARE_DIR@|HOPDIR_CMD")
    if(hex MATCHES "^(..)*0d")
      message(FATAL_ERROR "shell/${piece} has carriage returns")
    endif()
    string(REPLACE "@HOPDIR_SHARE_DIR@" "${SHARE_DIR}" text "${text}")
    file(WRITE ${GEN_DIR}/pieces/${piece} "${text}")
    string(REPLACE "HOPDIR_CMD" "c" text "${text}")
    file(WRITE ${GEN_DIR}/named/${piece} "${text}")
  else()
    configure_file(${source} ${GEN_DIR}/pieces/${piece} COPYONLY)
    configure_file(${source} ${GEN_DIR}/named/${piece} COPYONLY)
  endif()
endforeach()

# Each shell's code names c by the placeholder, but for a batch file, which
# its file's name names.
set(records "")
foreach(shell ${HOPDIR_SHELLS})
  set(code "")
  foreach(piece ${HOPDIR_SHELL_${shell}_PIECES})
    file(READ ${GEN_DIR}/pieces/${piece} text)
    string(APPEND code "${text}")
  endforeach()
  if(NOT HOPDIR_SHELL_${shell}_WHAT STREQUAL "a batch file" AND NOT code MATCHES "HOPDIR_CMD")
    message(FATAL_ERROR "shell/shells.txt: the code for ${shell} never names c HOPDIR_CMD")
  endif()
  string(REPLACE ";" " " aliases "${HOPDIR_SHELL_${shell}_ALIASES}")
  string(REPLACE ";" " " names "${HOPDIR_SHELL_${shell}_PIECES}")
  string(REPLACE ";" " " words "${HOPDIR_SHELL_${shell}_WORDS}")
  string(REPLACE ";" " " hooks "${HOPDIR_SHELL_${shell}_HOOKS}")
  string(APPEND records "    {\"${shell}\", \"${aliases}\", \"${HOPDIR_SHELL_${shell}_WHAT}\", \"${names}\",\n"
    "     \"${words}\",\n     \"${hooks}\"},\n")
endforeach()

# What is installed: a piece as it is, or pieces one after the other.
foreach(shell ${HOPDIR_SHELLS})
  foreach(entry ${HOPDIR_SHELL_${shell}_INSTALLED})
    string(REGEX REPLACE "^bin:" "" entry "${entry}")
    if(entry MATCHES "^([^=]*)=(.*)")
      set(name ${CMAKE_MATCH_1})
      string(REPLACE "+" ";" parts "${CMAKE_MATCH_2}")
      set(text "")
      foreach(part ${parts})
        file(READ ${GEN_DIR}/named/${part} partText)
        string(APPEND text "${partText}")
      endforeach()
      file(WRITE ${STAGE_DIR}/${name} "${text}")
    else()
      configure_file(${GEN_DIR}/named/${entry} ${STAGE_DIR}/${entry} COPYONLY)
    endif()
  endforeach()
endforeach()

# What --init prints: each piece as an array of its bytes, 16 a line.
set(cpp "// Written by cmake/shell_files.cmake from the files in shell/.\n")
string(APPEND cpp "#include \"cli/shell_files.h\"\n\n#include <cstddef>\n\nnamespace {\n\n")
set(entries "")
set(index 0)
foreach(piece ${pieces})
  file(READ ${GEN_DIR}/pieces/${piece} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
    "\\1\n    " hex "${hex}")
  string(APPEND cpp "// shell/${piece}\nconst unsigned char PIECE_${index}[] = {\n    ${hex}};\n\n")
  string(APPEND entries "    {\"${piece}\", PIECE_${index}, sizeof PIECE_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND cpp "struct Piece {\n  std::string_view name;\n  const unsigned char* bytes;\n"
  "  std::size_t size;\n};\n\nconst Piece PIECES[] = {\n${entries}};\n\n"
  "const ShellRecord RECORDS[] = {\n${records}};\n\n}  // namespace\n\n"
  "std::span<const ShellRecord> shellRecords() { return RECORDS; }\n\n"
  "std::string_view shellFile(std::string_view name) {\n"
  "  for (const Piece& piece : PIECES) {\n"
  "    if (piece.name == name) return {reinterpret_cast<const char*>(piece.bytes), piece.size};\n"
  "  }\n  return {};\n}\n")
file(WRITE ${GEN_DIR}/shell_files.cpp "${cpp}")
# All outputs are newer than the inputs now, so that the build runs this
# again only when one of those changes.
file(GLOB staged ${STAGE_DIR}/*)
file(TOUCH ${staged} ${GEN_DIR}/shell_files.cpp)
