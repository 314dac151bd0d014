# Where `cmake --install` and the Debian package put the plug-in and its tools, in the
# folders Linux hosts scan: <prefix>/lib/vst3, <prefix>/lib/lv2 and <prefix>/lib/clap. These are not
# CMAKE_INSTALL_LIBDIR on purpose: hosts never look in a multiarch library folder.
include(GNUInstallDirs)

set(VESK_INSTALL_VST3_DIR "lib/vst3" CACHE STRING "Folder for the VST3 bundle, relative to the prefix or absolute (e.g. ~/.vst3)")
set(VESK_INSTALL_LV2_DIR "lib/lv2" CACHE STRING "Folder for the LV2 bundle, relative to the prefix or absolute (e.g. ~/.lv2)")
set(VESK_INSTALL_CLAP_DIR "lib/clap" CACHE STRING "Folder for the CLAP plug-in, relative to the prefix or absolute (e.g. ~/.clap)")
set(VESK_INSTALL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/vesk-q84d")

find_program(VESK_HELP2MAN help2man)
if(NOT VESK_HELP2MAN)
    message(STATUS "Vesk Q84D: help2man not found; the tools are installed without man pages")
elseif(CMAKE_CROSSCOMPILING)
    message(STATUS "Vesk Q84D: cross-compiling; the tools' man pages need the tools to run and are skipped")
endif()

# A user-facing command-line tool: installed into bin, with a man page that help2man writes
# from the tool's own --help at build time, so the page always says what the tool does.
# `summary` is the one-line description on the page's NAME line.
function(vesk_install_tool target summary)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

    if(NOT VESK_HELP2MAN OR CMAKE_CROSSCOMPILING)
        return()
    endif()

    set(page "${CMAKE_BINARY_DIR}/man/${target}.1")
    add_custom_command(OUTPUT "${page}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND "${VESK_HELP2MAN}" --no-info --no-discard-stderr --section=1
                "--version-string=${PROJECT_VERSION}" "--name=${summary}" "--output=${page}"
                "$<TARGET_FILE:${target}>"
        DEPENDS ${target}
        COMMENT "Writing the man page of ${target} from its --help"
        VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS "${page}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()

# The plug-in bundles as the build made them, and the Standalone under a command name.
if(TARGET VeskQ84D_VST3)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VeskQ84D_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "${VESK_INSTALL_VST3_DIR}" USE_SOURCE_PERMISSIONS)
endif()
if(TARGET VeskQ84D_LV2)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VeskQ84D_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "${VESK_INSTALL_LV2_DIR}" USE_SOURCE_PERMISSIONS)
endif()
if(TARGET VeskQ84D_CLAP)
    install(TARGETS VeskQ84D_CLAP LIBRARY DESTINATION "${VESK_INSTALL_CLAP_DIR}")
endif()
if(TARGET VeskQ84D_Standalone AND NOT APPLE)
    install(PROGRAMS "$<TARGET_FILE:VeskQ84D_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME vesk-q84d)
endif()

install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${VESK_INSTALL_DOC_DIR}")
