# Run by CPack once the Windows zip is made: builds the installer binconv-<version>-windows-x86_64.msi
# beside it from the same staged files, with msitools' wixl. wixl has no Environment element, so
# msibuild then adds the Environment table that puts the install folder on the system PATH
# (appended on install, removed on uninstall) and the two actions that write and remove it.
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
    return()
endif()
set(top "${CPACK_TEMPORARY_DIRECTORY}")
set(msi "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
set(VERSION "${CPACK_BINCONV_VERSION}")
set(DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
configure_file("${CPACK_SOURCE_DIR_FOR_SCRIPTS}/cmake/binconv.wxs.in" "${top}/../binconv.wxs" @ONLY)

# Each command's failure fails the package.
function(check result output what)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot make ${msi}: ${what}: ${result}\n${output}")
    endif()
endfunction()

file(REMOVE "${msi}")
execute_process(COMMAND wixl --arch x64 --output "${msi}" "${top}/../binconv.wxs"
                WORKING_DIRECTORY "${top}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
check("${result}" "${output}" wixl)
# One query on the installer. A named parameter keeps the query whole: the PATH value holds a ";",
# at which a CMake list would split it.
function(query sql)
    execute_process(COMMAND msibuild "${msi}" -q "${sql}" RESULT_VARIABLE result
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    check("${result}" "${output}" "${sql}")
endfunction()

set(path_value "[~];[INSTALLDIR]")
query("CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
query("INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '${path_value}', 'Programs')")
query("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)")
query("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)")
message(STATUS "made ${msi}")
