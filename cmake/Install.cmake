# Where `cmake --install` and the Debian package put the plug-in and its tools, in the
# folders Linux hosts scan: <prefix>/lib/vst3, <prefix>/lib/lv2 and <prefix>/lib/clap. These are not
# CMAKE_INSTALL_LIBDIR on purpose: hosts never look in a multiarch library folder.
include(GNUInstallDirs)

# A plug-in format's install folder, a cache entry: relative to the prefix or absolute. A
# leading "~" (as a shell leaves it in -DVAR=~/.vst3) means the configuring user's home
# folder; the install step would otherwise take it for a folder named "~".
function(vesk_bundle_folder variable default description)
    set(${variable} "${default}" CACHE STRING "${description}")
    set(folder "${${variable}}")
    if(folder MATCHES "^~[^/]")
        message(FATAL_ERROR "${variable}=${folder}: only a leading ~/ (your own home folder) is understood; "
                            "write the folder in full, e.g. -D${variable}=/home/NAME/${default}")
    endif()
    if(folder MATCHES "^~(/|$)")
        if("$ENV{HOME}" STREQUAL "")
            message(FATAL_ERROR "${variable}=${folder}: HOME is not set, so ~ cannot be expanded; "
                                "write the folder in full, e.g. -D${variable}=\"/home/NAME/.vst3\"")
        endif()
        string(REGEX REPLACE "^~" "$ENV{HOME}" folder "${folder}")
        message(STATUS "Vesk Q84D: ${variable} ${${variable}} is ${folder}")
    endif()
    set(${variable} "${folder}" PARENT_SCOPE)
endfunction()

vesk_bundle_folder(VESK_INSTALL_VST3_DIR "lib/vst3" "Folder for the VST3 bundle, relative to the prefix or absolute (e.g. ~/.vst3)")
vesk_bundle_folder(VESK_INSTALL_LV2_DIR "lib/lv2" "Folder for the LV2 bundle, relative to the prefix or absolute (e.g. ~/.lv2)")
vesk_bundle_folder(VESK_INSTALL_CLAP_DIR "lib/clap" "Folder for the CLAP plug-in, relative to the prefix or absolute (e.g. ~/.clap)")
set(VESK_INSTALL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/vesk-q84d")
set(VESK_APPLICATION_ID "com.veskaudio.q84d")
# The day this version was released, as its entry in packaging/linux/debian/changelog says.
set(VESK_RELEASE_DATE "2026-12-13")

find_program(VESK_HELP2MAN help2man)
find_program(VESK_GZIP gzip)
if(NOT VESK_HELP2MAN)
    message(STATUS "Vesk Q84D: help2man not found; the tools are installed without man pages")
elseif(CMAKE_CROSSCOMPILING)
    message(STATUS "Vesk Q84D: cross-compiling; the tools' man pages need the tools to run and are skipped")
endif()

# Binaries copied as files rather than installed as targets (the bundles' libraries, the
# Standalone) are stripped like the targets when the install strips (cpack, install --strip):
# debugging symbols out, the build ID kept. Each argument is an installed file, or a folder
# whose shared libraries are stripped, relative to the prefix or absolute.
function(vesk_strip_on_install)
    if(NOT CMAKE_STRIP)
        return()
    endif()
    foreach(path IN LISTS ARGN)
        if(IS_ABSOLUTE "${path}")
            set(installed "\$ENV{DESTDIR}${path}")
        else()
            set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}")
        endif()
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                set(binaries \"${installed}\")
                if(IS_DIRECTORY \"${installed}\")
                    file(GLOB_RECURSE binaries \"${installed}/*.so\")
                endif()
                foreach(binary IN LISTS binaries)
                    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                                            \"\${binary}\" RESULT_VARIABLE failed)
                    if(failed)
                        message(FATAL_ERROR \"could not strip \${binary}\")
                    endif()
                endforeach()
            endif()")
    endforeach()
endfunction()

# A user-facing command-line tool: installed into bin, with a man page that help2man writes
# from the tool's own --help at build time, so the page always says what the tool does.
# The page is installed compressed, as Debian's policy asks. `summary` is the one-line
# description on the page's NAME line.
function(vesk_install_tool target summary)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    vesk_strip_on_install("${CMAKE_INSTALL_BINDIR}/${target}")

    # Its bash completion, which the tool prints from its own option list.
    if(NOT CMAKE_CROSSCOMPILING)
        set(completion "${CMAKE_BINARY_DIR}/bash-completion/${target}")
        add_custom_command(OUTPUT "${completion}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/bash-completion"
            COMMAND sh -c "\"$1\" --bash-completion > \"$2\"" sh "$<TARGET_FILE:${target}>" "${completion}"
            DEPENDS ${target}
            COMMENT "Writing the bash completion of ${target} from its option list"
            VERBATIM)
        add_custom_target(${target}-completion ALL DEPENDS "${completion}")
        install(FILES "${completion}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions")
    endif()

    if(NOT VESK_HELP2MAN OR CMAKE_CROSSCOMPILING)
        return()
    endif()

    set(page "${CMAKE_BINARY_DIR}/man/${target}.1")
    set(commands
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND "${VESK_HELP2MAN}" --no-info --no-discard-stderr --section=1
                "--version-string=${PROJECT_VERSION}" "--name=${summary}" "--output=${page}"
                "$<TARGET_FILE:${target}>")
    set(installed "${page}")
    if(VESK_GZIP)
        # -n: no name or time stamp in the archive, so the same page compresses to the same bytes.
        list(APPEND commands COMMAND "${VESK_GZIP}" -9nf "${page}")
        set(installed "${page}.gz")
    endif()
    add_custom_command(OUTPUT "${installed}" ${commands}
        DEPENDS ${target}
        COMMENT "Writing the man page of ${target} from its --help"
        VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS "${installed}")
    install(FILES "${installed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()

# A document from the sources, installed compressed as Debian's policy asks for man pages and
# changelogs (plain where gzip is missing).
function(vesk_install_compressed source destination)
    get_filename_component(name "${source}" NAME)
    set(copy "${CMAKE_BINARY_DIR}/packaging/${name}")
    set(installed "${copy}")
    set(commands COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${copy}")
    if(VESK_GZIP)
        list(APPEND commands COMMAND "${VESK_GZIP}" -9nf "${copy}")
        set(installed "${copy}.gz")
    endif()
    add_custom_command(OUTPUT "${installed}" ${commands}
        DEPENDS "${source}"
        COMMENT "Compressing ${name}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "${name}" target)
    add_custom_target(vesk-compressed-${target} ALL DEPENDS "${installed}")
    install(FILES "${installed}" DESTINATION "${destination}")
endfunction()

# A plug-in bundle as the build made it, into the folder hosts scan for its format, as an
# install component named after the format (`cmake --install BUILD --component vst3`).
# `format` is also the bundle's extension: "vst3", "lv2".
function(vesk_install_bundle target destination format)
    if(NOT TARGET ${target})
        return()
    endif()
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "${destination}" USE_SOURCE_PERMISSIONS COMPONENT ${format})
    get_target_property(product VeskQ84D JUCE_PRODUCT_NAME)
    vesk_strip_on_install("${destination}/${product}.${format}")
endfunction()

vesk_install_bundle(VeskQ84D_VST3 "${VESK_INSTALL_VST3_DIR}" vst3)
vesk_install_bundle(VeskQ84D_LV2 "${VESK_INSTALL_LV2_DIR}" lv2)

# A CLAP plug-in is one file, not a folder.
if(TARGET VeskQ84D_CLAP)
    install(TARGETS VeskQ84D_CLAP LIBRARY DESTINATION "${VESK_INSTALL_CLAP_DIR}" COMPONENT clap)
    get_target_property(product VeskQ84D JUCE_PRODUCT_NAME)
    vesk_strip_on_install("${VESK_INSTALL_CLAP_DIR}/${product}.clap")
endif()

# The Standalone under a command name, as a desktop application: its menu entry, its icons
# (drawn from the logo by tools/artwork/generate_artwork.py) and its AppStream description.
if(TARGET VeskQ84D_Standalone AND NOT APPLE)
    install(PROGRAMS "$<TARGET_FILE:VeskQ84D_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME vesk-q84d)
    vesk_strip_on_install("${CMAKE_INSTALL_BINDIR}/vesk-q84d")
    vesk_install_compressed("${CMAKE_SOURCE_DIR}/packaging/linux/vesk-q84d.1" "${CMAKE_INSTALL_MANDIR}/man1")

    set(desktop "${CMAKE_SOURCE_DIR}/packaging/linux")
    install(FILES "${desktop}/${VESK_APPLICATION_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
    configure_file("${desktop}/${VESK_APPLICATION_ID}.metainfo.xml.in"
                   "${CMAKE_BINARY_DIR}/packaging/${VESK_APPLICATION_ID}.metainfo.xml" @ONLY)
    install(FILES "${CMAKE_BINARY_DIR}/packaging/${VESK_APPLICATION_ID}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")

    set(icons "${CMAKE_SOURCE_DIR}/resources/icons")
    foreach(size IN ITEMS 16 24 32 48 64 128 256 512)
        install(FILES "${icons}/${VESK_APPLICATION_ID}-${size}.png"
                DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps"
                RENAME "${VESK_APPLICATION_ID}.png")
    endforeach()
    install(FILES "${icons}/${VESK_APPLICATION_ID}.svg" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
endif()

# The documents: the README, the product's licence, the licence of the typeface compiled into
# the editor, and Debian's machine-readable copyright file and compressed changelog.
install(FILES "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${VESK_INSTALL_DOC_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/resources/fonts/LICENSE" DESTINATION "${VESK_INSTALL_DOC_DIR}" RENAME LICENSE.DejaVu-fonts)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/linux/debian/copyright" DESTINATION "${VESK_INSTALL_DOC_DIR}")
if(TARGET VeskQ84D_CLAP)
    # Why lintian's one remark on the package (an ldconfig call for the CLAP) stands is in the file.
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/linux/debian/lintian-overrides"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME vesk-q84d)
endif()
vesk_install_compressed("${CMAKE_SOURCE_DIR}/packaging/linux/debian/changelog" "${VESK_INSTALL_DOC_DIR}")
