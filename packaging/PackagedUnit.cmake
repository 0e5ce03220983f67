# Run by CPack on the staged files: the systemd user unit starts the packaged program, whatever
# prefix the build was configured with.
file(GLOB_RECURSE units "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/server-console.service")
if(NOT units)
    message(FATAL_ERROR "no server-console.service under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(unit IN LISTS units)
    file(READ "${unit}" text)
    string(REGEX REPLACE "ExecStart=[^\n]*/server-console"
        "ExecStart=${CPACK_PACKAGING_INSTALL_PREFIX}/bin/server-console" text "${text}")
    file(WRITE "${unit}" "${text}")
endforeach()
