# Puts the WebAssembly loader, which carries the module inline, into the page template: one
# self-contained HTML file.
# Usage: cmake -DTEMPLATE=binconv.html.in -DLOADER=binconv_web.js -DPAGE=binconv.html
#              -DVERSION=x.y.z -P assemble_page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${TEMPLATE}" page)
file(READ "${LOADER}" loader)
string(FIND "${loader}" "</script" closing)
if(NOT closing EQUAL -1)
    message(FATAL_ERROR "the loader holds </script and cannot be inlined")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "/*@LOADER@*/" "${loader}" page "${page}")
file(WRITE "${PAGE}" "${page}")
file(SIZE "${PAGE}" size)
set(limit 102400)
if(size GREATER limit)
    message(FATAL_ERROR "the page is ${size} bytes, more than ${limit}")
endif()
