# Puts the WebAssembly loader, which carries the module inline, and the zip library with its
# licence into the page template: one self-contained HTML file. The zip library's notice also goes
# into NOTICES, for the packages that carry the page.
# Usage: cmake -DTEMPLATE=binconv.html.in -DLOADER=binconv_web.js -DZIP=fflate.js
#              -DZIP_LICENSE=LICENSE -DZIP_PACKAGE=package.json -DPAGE=binconv.html
#              -DNOTICES=page-notices.txt -DVERSION=x.y.z -P assemble_page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${TEMPLATE}" page)
file(READ "${LOADER}" loader)
file(READ "${ZIP}" zip)
file(READ "${ZIP_LICENSE}" zip_license)
foreach(script loader zip)
    string(FIND "${${script}}" "</script" closing)
    if(NOT closing EQUAL -1)
        message(FATAL_ERROR "the ${script} holds </script and cannot be inlined")
    endif()
endforeach()
string(FIND "${zip_license}" "*/" comment_end)
if(NOT comment_end EQUAL -1)
    message(FATAL_ERROR "the zip library's licence holds */ and cannot go into a comment")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "/*@LOADER@*/" "${loader}" page "${page}")
string(REPLACE "/*@ZIP@*/" "/*! fflate, the zip library of this page:\n${zip_license}*/\n${zip}" page "${page}")
file(WRITE "${PAGE}" "${page}")
file(READ "${ZIP_PACKAGE}" zip_package)
string(JSON zip_version GET "${zip_package}" version)
file(WRITE "${NOTICES}"
     "==== fflate ${zip_version} (npm package, inlined into binconv.html) ====\n\n${zip_license}")
file(SIZE "${PAGE}" size)
set(limit 131072)
if(size GREATER limit)
    message(FATAL_ERROR "the page is ${size} bytes, more than ${limit}")
endif()
