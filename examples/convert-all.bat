@echo off
rem Converts every .bin file in the current folder into STEM.out, with the data name STEM.
rem A name that holds a blank cannot be an answer: it is skipped, with a message. Ends with
rem status 0 when every file was converted, 1 otherwise.
rem
rem Names may hold any character that Windows allows, the ampersand, caret, percent and
rem exclamation marks and brackets included: a name is only ever used as a FOR variable,
rem which cmd does not parse again, and it reaches find and binconv through a file, since a
rem pipe would have another cmd parse it. The pattern also matches longer extensions through
rem short names, so only names ending in .bin itself are taken.
setlocal EnableExtensions DisableDelayedExpansion
set "status=0"
set "answers=%TEMP%\binconv-answers-%RANDOM%%RANDOM%.txt"
set "find=%SystemRoot%\System32\find.exe"
for %%f in (*.bin) do (
    if /i "%%~xf"==".bin" (
        > "%answers%" echo %%~nxf
        "%find%" " " "%answers%" > nul
        if errorlevel 1 (
            > "%answers%" echo %%~nxf %%~nf %%~nf.out
            binconv < "%answers%" > nul
            if errorlevel 1 set "status=1"
        ) else (
            >&2 echo skipped '%%~nxf': a name with blanks cannot be an answer
            set "status=1"
        )
    )
)
if exist "%answers%" del "%answers%"
exit /b %status%
