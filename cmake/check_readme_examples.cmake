# Checks that the README names every example script that is shipped, as examples/NAME (or
# examples\NAME, as Windows writes it), so that none goes unexplained.
# Usage: cmake -DREADME=README.md -DEXAMPLES=examples -P check_readme_examples.cmake
file(READ "${README}" readme)
file(GLOB examples RELATIVE "${EXAMPLES}" "${EXAMPLES}/*")
foreach(example IN LISTS examples)
    string(FIND "${readme}" "examples/${example}" posix)
    string(FIND "${readme}" "examples\\${example}" windows)
    if(posix EQUAL -1 AND windows EQUAL -1)
        message(FATAL_ERROR "the README does not name examples/${example}")
    endif()
endforeach()
