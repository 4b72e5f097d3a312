# Run by CPack while it stages a package: puts the README and the license at the package's top.
file(INSTALL "${CPACK_SOURCE_DIR_FOR_SCRIPTS}/README.md" "${CPACK_SOURCE_DIR_FOR_SCRIPTS}/LICENSE"
     DESTINATION "${CMAKE_INSTALL_PREFIX}")
