@echo off
rem c ab gh: changes to the folder whose names hopdir finds for the fragments.
rem Keep this file in a folder on PATH, next to hopdir.exe or with hopdir.exe
rem also on PATH.
rem
rem The found path is never run as a command and never expanded: it is read
rem from a file and given to cd in double quotes, which no Windows name can
rem contain, so & | ( ) ^ % and ! in a name stay literal.
setlocal EnableExtensions
set "hopdir_bang="
if "!!"=="" set "hopdir_bang=1"
setlocal DisableDelayedExpansion

set "hopdir_exe=%~dp0hopdir.exe"
if not exist "%hopdir_exe%" set "hopdir_exe=hopdir.exe"
set "hopdir_out=%TEMP%\hopdir-%RANDOM%-%RANDOM%.txt"

rem hopdir writes UTF-8; cmd reads files in the console's code page.
set "hopdir_cp="
for /f "tokens=2 delims=:." %%p in ('chcp') do set /a "hopdir_cp=%%p" >nul
chcp 65001 >nul 2>nul

rem An option that prints something of hopdir's own (--help, --list, ...),
rem or that it refuses: hopdir as typed, straight through. Else hopdir
rem reads the arguments as typed (options, a folder first) and prints the
rem cd line.
set "hopdir_first=%~1"
if not "%hopdir_first:~0,1%"=="-" goto typed
"%hopdir_exe%" --typed prints %*
if errorlevel 1 goto typed
del "%hopdir_out%" >nul 2>nul
if defined hopdir_cp chcp %hopdir_cp% >nul 2>nul
"%hopdir_exe%" --typed c %*
set "hopdir_rc=%errorlevel%"
endlocal & endlocal & exit /b %hopdir_rc%
:typed
"%hopdir_exe%" --typed c %* >"%hopdir_out%"
set "hopdir_rc=%errorlevel%"
rem set /p reads a line: give the output a line end to read up to.
echo.>>"%hopdir_out%"
set "hopdir_dir="
if "%hopdir_rc%"=="0" set /p "hopdir_dir=" <"%hopdir_out%"
if "%hopdir_rc%"=="0" goto found
del "%hopdir_out%" >nul 2>nul
if defined hopdir_cp chcp %hopdir_cp% >nul 2>nul
rem hopdir has said why the search failed, its line ended.
endlocal & endlocal & exit /b %hopdir_rc%

:found
rem Only "cd " and a path is a result; the path then reaches cd literally.
if not defined hopdir_dir goto unexpected
if not "%hopdir_dir:~0,3%"=="cd " goto unexpected
if defined hopdir_bang goto delayed
rem The path travels in a FOR variable, which nothing expands again, past
rem the end of the local scope, since the change of folder must outlast it.
rem (Read through type: the file is closed by the time the loop deletes it.)
for /f "tokens=1* delims= " %%a in ('type "%hopdir_out%"') do (
  endlocal
  endlocal
  del "%hopdir_out%" >nul 2>nul
  chcp %hopdir_cp% >nul 2>nul
  (call )
  cd "%%b"
  if errorlevel 1 exit /b 1
)
exit /b 0

:delayed
rem The caller's delayed expansion acts on the path once the local scope has
rem ended: escape its "^" and "!" for that one pass.
del "%hopdir_out%" >nul 2>nul
if defined hopdir_cp chcp %hopdir_cp% >nul 2>nul
set "hopdir_dir=%hopdir_dir:~3%"
if "%hopdir_dir:!=%"=="%hopdir_dir%" goto enter
set "hopdir_dir=%hopdir_dir:^=^^%"
set "hopdir_dir=%hopdir_dir:!=^!%"
:enter
(call )
endlocal & endlocal & cd "%hopdir_dir%" & if errorlevel 1 exit /b 1
exit /b 0

:unexpected
del "%hopdir_out%" >nul 2>nul
if defined hopdir_cp chcp %hopdir_cp% >nul 2>nul
endlocal & endlocal & exit /b 1
