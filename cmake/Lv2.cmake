# The LV2 plug-in: the project's own entry point (source/formats/lv2) on LV2's C headers,
# linked with the shared code. Its bundle has the same name, URI and place as a framework
# bundle would, and its description is generated at build time from the parameter table
# and the factory programs.
if(APPLE OR WIN32)
    return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(VESK_LV2_HEADERS REQUIRED IMPORTED_TARGET lv2)

get_target_property(VESK_PRODUCT_NAME VeskQ84D JUCE_PRODUCT_NAME)
set(VESK_LV2_BUNDLE "${CMAKE_BINARY_DIR}/VeskQ84D_artefacts/$<CONFIG>/LV2/${VESK_PRODUCT_NAME}.lv2")

# The description writer: plain C++, the parameter table and the factory programs only.
add_executable(vesk-lv2-description
    "${CMAKE_SOURCE_DIR}/source/formats/lv2/Lv2Description.cpp"
    "${CMAKE_SOURCE_DIR}/source/persistence/FactoryPresets.cpp")
target_include_directories(vesk-lv2-description PRIVATE "${CMAKE_SOURCE_DIR}/source")
target_link_libraries(vesk-lv2-description PRIVATE PkgConfig::VESK_LV2_HEADERS)
vesk_enable_warnings(vesk-lv2-description)

add_library(VeskQ84D_LV2 MODULE
    "${CMAKE_SOURCE_DIR}/source/formats/lv2/Lv2Plugin.cpp"
    "${CMAKE_SOURCE_DIR}/source/formats/lv2/Lv2EditorPorts.cpp"
    "${CMAKE_SOURCE_DIR}/source/formats/lv2/Lv2Ui.cpp")
target_link_libraries(VeskQ84D_LV2 PRIVATE VeskQ84D PkgConfig::VESK_LV2_HEADERS)
target_compile_definitions(VeskQ84D_LV2 PRIVATE VESK_LV2_URI="${VESK_LV2_URI}")
# Only the two entry points leave the binary: a host or another plug-in never binds to the
# framework or the parser inside it.
target_link_options(VeskQ84D_LV2 PRIVATE
    "LINKER:--version-script=${CMAKE_SOURCE_DIR}/source/formats/lv2/exports.map"
    "LINKER:--no-undefined")
set_target_properties(VeskQ84D_LV2 PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${VESK_PRODUCT_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${VESK_LV2_BUNDLE}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    JUCE_PLUGIN_ARTEFACT_FILE "${VESK_LV2_BUNDLE}")
vesk_enable_warnings(VeskQ84D_LV2)

add_custom_command(TARGET VeskQ84D_LV2 POST_BUILD
    COMMAND vesk-lv2-description "${VESK_LV2_BUNDLE}" "${VESK_PRODUCT_NAME}.so" "${VESK_LV2_URI}"
            "${PROJECT_VERSION}" "${VESK_COMPANY_NAME}" "${VESK_COMPANY_WEBSITE}" "mailto:support@veskaudio.com"
    VERBATIM)
add_dependencies(VeskQ84D_LV2 vesk-lv2-description)
