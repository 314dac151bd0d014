# The plug-in's identity, its formats and its shared-code target.
set(VESK_COMPANY_NAME "Vesk Audio")
set(VESK_COMPANY_WEBSITE "https://www.veskaudio.com")
set(VESK_LV2_URI "https://www.veskaudio.com/plugins/q84d")

if(APPLE)
    set(VESK_FORMATS AU VST3 Standalone)
else()
    # The LV2 is the project's own (cmake/Lv2.cmake), not the framework's.
    set(VESK_FORMATS VST3 Standalone)
endif()

juce_add_plugin(VeskQ84D
    PRODUCT_NAME "Vesk Q84D"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "${VESK_COMPANY_NAME}"
    COMPANY_WEBSITE "${VESK_COMPANY_WEBSITE}"
    COMPANY_EMAIL "mailto:support@veskaudio.com"
    BUNDLE_ID "com.veskaudio.q84d"
    DESCRIPTION "Optical saturator"
    PLUGIN_MANUFACTURER_CODE Vesk
    PLUGIN_CODE Vq84
    LV2URI "${VESK_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Distortion Dynamics
    AU_MAIN_TYPE kAudioUnitType_Effect
    FORMATS ${VESK_FORMATS})

juce_generate_juce_header(VeskQ84D)

file(GLOB VESK_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/engine/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/persistence/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/formats/vst3/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/editor/*.cpp")
target_sources(VeskQ84D PRIVATE ${VESK_PLUGIN_SOURCES})
target_include_directories(VeskQ84D PUBLIC "${CMAKE_SOURCE_DIR}/source")

# Artwork, embedded as BinaryData.
file(GLOB VESK_ARTWORK CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*.png")
if(VESK_ARTWORK)
    juce_add_binary_data(VeskQ84DArtwork HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${VESK_ARTWORK})
    set_target_properties(VeskQ84DArtwork PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    target_link_libraries(VeskQ84D PRIVATE VeskQ84DArtwork)
    target_compile_definitions(VeskQ84D PUBLIC VESK_HAS_ARTWORK=1)
endif()

# The lettering's typeface, embedded so the editor needs no font on the machine.
set(VESK_EMBEDDED_FONTS "${CMAKE_SOURCE_DIR}/resources/fonts/DejaVuSans.ttf" "${CMAKE_SOURCE_DIR}/resources/fonts/DejaVuSans-Bold.ttf")
juce_add_binary_data(VeskQ84DFonts HEADER_NAME EmbeddedFonts.h NAMESPACE EmbeddedFonts SOURCES ${VESK_EMBEDDED_FONTS})
set_target_properties(VeskQ84DFonts PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
# Only the file that loads the fonts sees their header; the other sources keep their flags.
target_link_libraries(VeskQ84D PRIVATE $<LINK_ONLY:VeskQ84DFonts>)
set_property(SOURCE "${CMAKE_SOURCE_DIR}/source/editor/EmbeddedTypeface.cpp" APPEND PROPERTY
             INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:VeskQ84DFonts,INTERFACE_INCLUDE_DIRECTORIES>")

target_compile_definitions(VeskQ84D
    PUBLIC
        # Debian's JUCE carries no FLAC or Ogg Vorbis sources; nothing here needs a browser or curl.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        # Debian's JUCE drops the LV2 URI from the compiled code; without this the
        # wrapper falls back to the product name, which no LV2 host can load.
        JucePlugin_LV2URI="${VESK_LV2_URI}"
        VESK_COMPANY_WEBSITE="${VESK_COMPANY_WEBSITE}")

# Documents from disks and hosts are parsed by pugixml, linked statically so the bundles
# depend on no further shared library (Debian: libpugixml-dev; macOS: a static pugixml,
# e.g. built from source with BUILD_SHARED_LIBS=OFF, found through CMAKE_PREFIX_PATH).
find_package(pugixml 1.11 CONFIG REQUIRED)
if(TARGET pugixml::static)
    set(VESK_PUGIXML pugixml::static)
else()
    message(WARNING "No static pugixml: the plug-in bundles will need the shared library at run time")
    set(VESK_PUGIXML pugixml::pugixml)
endif()
# Kept out of the bundles' exported symbols on Linux: a host or another plug-in with its own
# pugixml must not bind to ours, nor ours to theirs.
target_link_options(VeskQ84D INTERFACE $<$<PLATFORM_ID:Linux>:LINKER:--exclude-libs,libpugixml.a>)

target_link_libraries(VeskQ84D
    PRIVATE
        ${VESK_PUGIXML}
        vesk::schematic
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# Tests and tools link the same objects instead of compiling the JUCE modules again: the
# framework re-exports its module flags, and this re-exports the include folders.
target_include_directories(VeskQ84D INTERFACE $<TARGET_PROPERTY:VeskQ84D,INCLUDE_DIRECTORIES>)
target_link_libraries(VeskQ84D INTERFACE vesk::schematic)

# The editor makes some LV2 hosts' X11 windows follow its own size changes.
if(UNIX AND NOT APPLE)
    find_package(X11)
    if(X11_FOUND)
        target_link_libraries(VeskQ84D PRIVATE X11::X11)
        set_source_files_properties("${CMAKE_SOURCE_DIR}/source/editor/X11HostWindow.cpp"
                                    PROPERTIES COMPILE_DEFINITIONS VESK_HAS_X11=1)
    endif()
endif()

vesk_enable_warnings_on_sources(${VESK_PLUGIN_SOURCES})

# The whole audio path computes as written, as the circuit library does: the block code and
# its meter smoothing, and the framework's oversampling filters and mixer.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    file(GLOB VESK_AUDIO_PATH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/source/engine/*.cpp")
    set_property(SOURCE ${VESK_AUDIO_PATH_SOURCES} "${CMAKE_SOURCE_DIR}/source/PluginProcessor.cpp"
                 APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off -fno-fast-math)
    get_target_property(VESK_JUCE_MODULES_PATH juce::juce_dsp INTERFACE_JUCE_MODULE_PATH)
    set_property(SOURCE "${VESK_JUCE_MODULES_PATH}/juce_dsp/juce_dsp.cpp"
                 APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off -fno-fast-math)
endif()
