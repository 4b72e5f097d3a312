@echo off
rem A drop target: each file dragged onto this script in Explorer is converted into STEM.out
rem beside it, with the data name STEM, one line saying so; the window then waits for a key.
rem Ends with status 0 when every file was converted, 1 otherwise.
rem
rem It runs the binconv.exe of the package it came in (one folder up), else the one on the
rem PATH, and switches the console to UTF-8 for the run, as convert-all.bat does. A name that
rem holds a blank cannot be an answer, and a .out file would be converted into itself: both are
rem skipped, with a message, as is a folder.
rem
rem Explorer starts this script through cmd and quotes a dropped name only when it holds a
rem blank, and cmd acts on the names before the script sees them: it cuts a name at an
rem ampersand, and would run the rest, the files dropped after it included, as a command once
rem the script ends; it drops a caret; it puts a variable's value in place of %NAME%. The script
rem cannot see the names as they were. It takes only names of files that exist, so that no
rem remnant reaches the tool, and tells of a name that names nothing what may have become of it.
rem It ends its cmd with exit, so that the rest of a name cut at an ampersand never runs.
setlocal EnableExtensions DisableDelayedExpansion
set "tool=%~dp0..\binconv.exe"
if not exist "%tool%" for %%t in (binconv.exe) do set "tool=%%~$PATH:t"
if not defined tool (
    for %%d in ("%~dp0..") do echo binconv.exe is neither in "%%~fd" nor on the PATH
    pause
    exit 1
)
set "codepage=0"
for /f "tokens=2 delims=:." %%c in ('chcp') do set /a "codepage=%%c"
if not %codepage%==0 chcp 65001 > nul
set "status=0"
set "answers=%TEMP%\binconv-answers-%RANDOM%%RANDOM%.txt"
set "find=%SystemRoot%\System32\find.exe"
:next
if "%~1"=="" goto done
for %%f in ("%~1") do (
    if not exist "%%~f" (
        echo not found: '%%~f'. cmd cuts a dropped name at an ^& and the files dropped after it are not converted; it changes one that holds ^^ or %%NAME%%: convert such files with convert-all.bat.
        set "status=1"
    ) else if exist "%%~f\*" (
        echo skipped '%%~nxf': it is a folder
        set "status=1"
    ) else (
        > "%answers%" echo %%~nxf
        "%find%" " " "%answers%" > nul
        if not errorlevel 1 (
            echo skipped '%%~nxf': a name with blanks cannot be an answer
            set "status=1"
        ) else if /i "%%~xf"==".out" (
            echo skipped '%%~nxf': it would be converted into itself
            set "status=1"
        ) else (
            > "%answers%" echo %%~nxf %%~nf %%~nf.out
            pushd "%%~dpf" 2> nul
            if errorlevel 1 (
                echo skipped '%%~nxf': its folder cannot be opened
                set "status=1"
            ) else (
                "%tool%" < "%answers%" > nul
                if errorlevel 1 (set "status=1") else echo converted '%%~nxf' into '%%~nf.out'
                popd
            )
        )
    )
)
shift
goto next
:done
if exist "%answers%" del "%answers%"
if not %codepage%==0 chcp %codepage% > nul
pause
exit %status%
