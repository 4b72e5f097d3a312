# Checks that the README shows each example script exactly as it is shipped.
# Usage: cmake -DREADME=README.md -DEXAMPLES=examples -P check_readme_examples.cmake
file(READ "${README}" readme)
file(GLOB examples "${EXAMPLES}/*")
foreach(example IN LISTS examples)
    file(READ "${example}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(FIND "${readme}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the README does not show ${example} as it is")
    endif()
endforeach()
