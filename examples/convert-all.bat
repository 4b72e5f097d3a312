@echo off
rem Converts every .bin file in the current folder into STEM.out, with the data name STEM.
rem A name that holds a blank cannot be an answer: it is skipped, with a message; so is a file
rem named only .bin. Ends with status 0 when every file was converted, 1 otherwise.
rem
rem It runs the binconv.exe of the package it came in (one folder up), else the one on the
rem PATH. The console is switched to UTF-8 for the run, so that echo writes every name that
rem Windows allows as it is, and back to its own code page at the end; without a console it
rem stops at once.
rem
rem Names may hold the ampersand, caret, percent and exclamation marks and brackets: a name is
rem only ever used as a FOR variable, which cmd does not parse again, and it reaches find and
rem binconv through a file, since a pipe would have another cmd parse it. The pattern also
rem matches longer extensions through short names, so only names ending in .bin itself are taken.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0..\binconv.exe"
if not exist "%tool%" for %%t in (binconv.exe) do set "tool=%%~$PATH:t"
if not defined tool (
    for %%d in ("%~dp0..") do >&2 echo binconv.exe is neither in "%%~fd" nor on the PATH
    exit /b 1
)
set "codepage=0"
for /f "tokens=2 delims=:." %%c in ('chcp') do set /a "codepage=%%c"
rem Without a console there is no code page to switch: echo would write names in another one,
rem and a name such as Omega.bin could stand for another file.
if %codepage%==0 (
    >&2 echo convert-all.bat needs a console: run it in a Command Prompt window
    exit /b 1
)
chcp 65001 > nul
set "status=0"
set "answers=%TEMP%\binconv-answers-%RANDOM%%RANDOM%.txt"
set "find=%SystemRoot%\System32\find.exe"
for %%f in (*.bin) do (
    if "%%~nf"=="" (
        >&2 echo skipped '%%~nxf': its name has nothing before .bin to name the out-file by
        set "status=1"
    ) else if /i "%%~xf"==".bin" (
        > "%answers%" echo %%~nxf
        "%find%" " " "%answers%" > nul
        if errorlevel 1 (
            > "%answers%" echo %%~nxf %%~nf %%~nf.out
            "%tool%" < "%answers%" > nul
            if errorlevel 1 set "status=1"
        ) else (
            >&2 echo skipped '%%~nxf': a name with blanks cannot be an answer
            set "status=1"
        )
    )
)
if exist "%answers%" del "%answers%"
chcp %codepage% > nul
exit /b %status%
