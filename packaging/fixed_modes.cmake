# Run by cpack before and after it builds the package: the modes in the package are the same
# whatever the builder's umask. Before, the staged tree's folders become 0755 and its files 0644,
# or 0755 where they could be run; after, the .deb's own members become 0644.
if(CPACK_TEMPORARY_INSTALL_DIRECTORY AND NOT CPACK_PACKAGE_FILES)
    execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not set the modes of ${CPACK_TEMPORARY_INSTALL_DIRECTORY}.")
    endif()
    return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(members "${package}.members")
    file(REMOVE_RECURSE "${members}")
    file(MAKE_DIRECTORY "${members}")
    execute_process(COMMAND ar t "${package}" OUTPUT_VARIABLE names
        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE listed)
    string(REPLACE "\n" ";" names "${names}")
    # ar's deterministic mode writes every member as 0644, owned by 0:0, at time 0, in the
    # order given, debian-binary first as before.
    execute_process(COMMAND ar x "${package}" WORKING_DIRECTORY "${members}"
        RESULT_VARIABLE unpacked)
    file(REMOVE "${package}")
    execute_process(COMMAND ar rcD "${package}" ${names} WORKING_DIRECTORY "${members}"
        RESULT_VARIABLE packed)
    file(REMOVE_RECURSE "${members}")
    if(NOT listed EQUAL 0 OR NOT unpacked EQUAL 0 OR NOT packed EQUAL 0)
        message(FATAL_ERROR "Could not set the modes of the members of ${package}.")
    endif()
endforeach()
