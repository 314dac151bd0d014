# The CLAP format: free-audio's clap-juce-extensions (MIT) adds a CLAP target beside the
# framework's own formats. Its source, with the CLAP headers and helpers, is a dependency
# unpacked into the build folder at configure time, never kept in the project; without it
# the CLAP target is left out and everything else builds as before.
#
#   -DVESK_CLAP_ARCHIVE=<...>/clap-juce-extensions-51a9359.tar.xz   (default: ../shared/clap/ beside the project)
#   -DVESK_CLAP_SOURCE_DIR=<an unpacked clap-juce-extensions tree>   (instead of the archive)
#
# Parameter IDs: the wrapper gives each parameter the CLAP ID juce::String (id).hashCode(),
# taken as an unsigned 32-bit number, of its string ID ("input", "drive", ...), like the
# framework's VST3 IDs (which clear the top bit). An ID depends on nothing but its string,
# so adding a parameter later, anywhere in the list, leaves every existing ID (and every
# host's automation and modulation on it) as it was. A parameter must never be renamed.
set(VESK_CLAP_ARCHIVE "${CMAKE_SOURCE_DIR}/../shared/clap/clap-juce-extensions-51a9359.tar.xz"
    CACHE FILEPATH "The clap-juce-extensions source archive (with the CLAP headers and helpers)")
set(VESK_CLAP_SOURCE_DIR "" CACHE PATH "An unpacked clap-juce-extensions tree to use instead of the archive")

# Unpacks an archive once into the build folder and sets `result` to the folder it holds
# (`inner`), or to "" when the archive is missing.
function(vesk_unpack_dependency archive inner result)
    set(${result} "" PARENT_SCOPE)
    if(NOT EXISTS "${archive}")
        return()
    endif()

    get_filename_component(stem "${archive}" NAME)
    string(REGEX REPLACE "\\.tar\\.[a-z0-9]+$" "" stem "${stem}")
    set(destination "${CMAKE_BINARY_DIR}/dependencies/${stem}")
    # The files keep the archive's times, so a stamp says which archive was unpacked.
    file(TIMESTAMP "${archive}" archive_time)
    set(stamp "${archive} ${archive_time}")
    set(unpacked "")
    if(EXISTS "${destination}.stamp")
        file(READ "${destination}.stamp" unpacked)
    endif()
    if(NOT EXISTS "${destination}/${inner}" OR NOT unpacked STREQUAL stamp)
        message(STATUS "Vesk Q84D: unpacking ${archive} into ${destination}")
        file(REMOVE_RECURSE "${destination}")
        file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${destination}")
        file(WRITE "${destination}.stamp" "${stamp}")
    endif()
    set(${result} "${destination}/${inner}" PARENT_SCOPE)
endfunction()

set(VESK_CLAP_EXTENSIONS_DIR "${VESK_CLAP_SOURCE_DIR}")
if(NOT VESK_CLAP_EXTENSIONS_DIR)
    vesk_unpack_dependency("${VESK_CLAP_ARCHIVE}" clap-juce-extensions VESK_CLAP_EXTENSIONS_DIR)
endif()

if(APPLE OR NOT VESK_CLAP_EXTENSIONS_DIR OR NOT EXISTS "${VESK_CLAP_EXTENSIONS_DIR}/CMakeLists.txt")
    if(NOT APPLE)
        message(STATUS "Vesk Q84D: no CLAP build: clap-juce-extensions not found (put the archive at "
                       "${VESK_CLAP_ARCHIVE} or set VESK_CLAP_ARCHIVE or VESK_CLAP_SOURCE_DIR)")
    endif()
    set(VESK_CLAP_EXTENSIONS_DIR "")
    return()
endif()

set(CLAP_JUCE_EXTENSIONS_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
add_subdirectory("${VESK_CLAP_EXTENSIONS_DIR}" "${CMAKE_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)

# Someone else's headers: their warnings are not ours to see.
foreach(dependency IN ITEMS clap-core clap-helpers clap_juce_extensions)
    get_target_property(aliased ${dependency} ALIASED_TARGET)
    if(aliased)
        set(dependency ${aliased})
    endif()
    get_target_property(folders ${dependency} INTERFACE_INCLUDE_DIRECTORIES)
    set_property(TARGET ${dependency} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${folders})
endforeach()

# The build compiles a copy of the wrapper (in the build folder) with a few changes; the source
# itself is left as it came. Each change names the text it replaces, and a wrapper without that
# text stops the configuration: the CLAP would otherwise be built without what the change gives.
set(vesk_clap_wrapper "${VESK_CLAP_EXTENSIONS_DIR}/src/wrapper/clap-juce-wrapper.cpp")
file(READ "${vesk_clap_wrapper}" vesk_clap_wrapper_text)

function(vesk_change_clap_wrapper what old new)
    string(FIND "${vesk_clap_wrapper_text}" "${old}" at)
    if(at LESS 0)
        message(FATAL_ERROR "Vesk Q84D: this clap-juce-extensions is not the one the CLAP build was written "
                            "for (${what}): use clap-juce-extensions-51a9359")
    endif()
    string(REPLACE "${old}" "${new}" changed "${vesk_clap_wrapper_text}")
    set(vesk_clap_wrapper_text "${changed}" PARENT_SCOPE)
endfunction()

# The wrapper marks only switches as stepped: with 0..1 ranges a choice could not be. With the
# parameters' own ranges a choice is 0..4 in whole steps, and hosts should show it so.
vesk_change_clap_wrapper("stepped parameters"
    "if (paramVariant.processorParam->isBoolean())"
    "if (paramVariant.processorParam->isBoolean() || paramVariant.processorParam->isDiscrete())")

# The plug-in's own CLAP glue (source/formats/clap/ClapWrapperHooks.h): the host hears when the
# values change outside its events, a state the plug-in refuses makes the load fail, and the
# host's preset browser loads factory programs and user presets.
vesk_change_clap_wrapper("glue declarations"
    "#if CLAP_SUPPORTS_CUSTOM_FACTORY\nextern"
    "#include \"${CMAKE_SOURCE_DIR}/source/formats/clap/ClapWrapperHooks.h\"\n#if CLAP_SUPPORTS_CUSTOM_FACTORY\nextern")
vesk_change_clap_wrapper("glue attached at init"
    "    bool init() noexcept override\n    {\n"
    "    bool init() noexcept override\n    {\n        veskClap::attach(*processor, _host.host());\n")
vesk_change_clap_wrapper("glue's main-thread callback"
    "    void onMainThread() noexcept override\n    {\n"
    "    void onMainThread() noexcept override\n    {\n        veskClap::onMainThread(*processor);\n        veskSendHostReports(veskPendingHostReports.exchange(0));\n")
vesk_change_clap_wrapper("state load that can fail"
    "        // JUCE has no way to report an unstream error; setStateInformation is void
        // So we just have to assume it works.
        processor->setStateInformation(chunkMemory.getData(), (int)chunkMemory.getSize());
        chunkMemory.reset();
        return true;"
    "        const auto restored =
            veskClap::loadState(*processor, chunkMemory.getData(), (int)chunkMemory.getSize());
        chunkMemory.reset();
        return restored;")
vesk_change_clap_wrapper("preset-load offered"
    "        if (processorAsClapExtensions)
            return processorAsClapExtensions->supportsPresetLoad();
        return false;"
    "        return true;")
vesk_change_clap_wrapper("preset-load through the glue"
    "        if (processorAsClapExtensions)
        {
            if (processorAsClapExtensions->presetLoadFromLocation(location_kind, location,
                                                                  load_key))
            {"
    "        std::string loadError;
        if (!veskClap::loadPreset(*processor, location_kind, location, load_key, loadError))
        {
            if (_host.canUsePresetLoad())
                _host.presetLoadOnError(location_kind, location, load_key, 0, loadError.c_str());
            return false;
        }
        {
            {")
vesk_change_clap_wrapper("host values the plug-in does not take as sent"
    "        paramSetValueAndNotifyIfChanged(*jp, (float)nf);\n    }"
    "        paramSetValueAndNotifyIfChanged(*jp, (float)nf);\n        veskClap::hostValueReceived(*processor, jp->rangedParameter, nf);\n    }")
# The processor's changes (latency, program, state, parameter texts) reach the host from the
# main thread: the wrapper's own runOnMainThread locks a mutex and queues a std::function when
# called elsewhere, and a factor switch in a block calls it from the audio thread.
vesk_change_clap_wrapper("host reports from any thread"
    "    void audioProcessorChanged(juce::AudioProcessor *proc, const ChangeDetails &details) override
    {
        juce::ignoreUnused(proc);
        if (details.latencyChanged)
        {
            runOnMainThread([this] {
                if (isBeingDestroyed())
                    return;

                if (_host.canUseLatency())
                {
                    callLatencyChangeOnNextActivate = true;
                    _host.requestRestart();
                }
            });
        }
        if (details.programChanged)
        {
            // At the moment, CLAP doesn't have a sense of programs (to my knowledge).
            // (I think) what makes most sense is to tell the host to update the parameters
            // as though a preset has been loaded.
            runOnMainThread([this] {
                if (isBeingDestroyed())
                    return;

                if (_host.canUseParams())
                    _host.paramsRescan(CLAP_PARAM_RESCAN_VALUES);
            });
        }
#if JUCE_VERSION >= 0x060103
        if (details.nonParameterStateChanged)
        {
            runOnMainThread([this] {
                if (isBeingDestroyed())
                    return;

                if (_host.canUseState())
                    _host.stateMarkDirty();
            });
        }
#endif
        if (details.parameterInfoChanged)
        {
            // JUCE documentations states that, `parameterInfoChanged` means
            // \"Indicates that some attributes of the AudioProcessor's parameters have changed.\"
            // For now, I'm going to assume this means the parameter's name or value->text
            // conversion has changed, and tell the clap host to rescan those.
            //
            // We could do CLAP_PARAM_RESCAN_ALL, but then the plugin would have to be deactivated.
            runOnMainThread([this] {
                if (isBeingDestroyed())
                    return;

                if (_host.canUseParams())
                    _host.paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT |
                                       CLAP_PARAM_RESCAN_INFO);
            });
        }
    }"
    "    // What the host must hear when the processor changes may start on any thread, the audio
    // thread too (a block that switches the oversampling factor changes the latency). On the
    // main thread it goes out at once; elsewhere a flag and the host's main-thread callback,
    // both safe on any thread, take it there: nothing locks or allocates off the main thread.
    enum VeskHostReport : uint32_t
    {
        veskReportLatency = 1,
        veskReportValues = 2,
        veskReportStateDirty = 4,
        veskReportParameterInfo = 8
    };
    std::atomic<uint32_t> veskPendingHostReports{0};

    void veskReportToHost(uint32_t reports) noexcept
    {
        if (reports == 0)
            return;

        const bool onMainThread = _host.canUseThreadCheck()
                                      ? _host.isMainThread()
                                      : juce::MessageManager::existsAndIsCurrentThread();
        if (onMainThread)
        {
            veskSendHostReports(reports);
            return;
        }

        veskPendingHostReports.fetch_or(reports);
        _host.requestCallback();
    }

    // On the main thread.
    void veskSendHostReports(uint32_t reports) noexcept
    {
        if (reports == 0 || isBeingDestroyed())
            return;

        // CLAP takes a new latency only while the plug-in is deactivated or activating: the
        // host restarts the plug-in and hears the number from activate.
        if ((reports & veskReportLatency) != 0 && _host.canUseLatency())
        {
            callLatencyChangeOnNextActivate = true;
            _host.requestRestart();
        }
        // The framework's programs have no CLAP counterpart: the host reads the values again.
        if ((reports & veskReportValues) != 0 && _host.canUseParams())
            _host.paramsRescan(CLAP_PARAM_RESCAN_VALUES);
        if ((reports & veskReportStateDirty) != 0 && _host.canUseState())
            _host.stateMarkDirty();
        if ((reports & veskReportParameterInfo) != 0 && _host.canUseParams())
            _host.paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT |
                               CLAP_PARAM_RESCAN_INFO);
    }

    void audioProcessorChanged(juce::AudioProcessor *proc, const ChangeDetails &details) override
    {
        juce::ignoreUnused(proc);
        uint32_t reports = 0;
        if (details.latencyChanged)
            reports |= veskReportLatency;
        if (details.programChanged)
            reports |= veskReportValues;
#if JUCE_VERSION >= 0x060103
        if (details.nonParameterStateChanged)
            reports |= veskReportStateDirty;
#endif
        if (details.parameterInfoChanged)
            reports |= veskReportParameterInfo;
        veskReportToHost(reports);
    }")
# The block under the processor's callback lock, through the glue; the wrapper's one-time note
# beside it built a string on the audio thread's first block.
vesk_change_clap_wrapper("block under the callback lock"
    "                    FIXME(\"Handle bypass and deactivated states\")
                    processor->processBlock(buffer, midiBuffer);"
    "                    veskClap::processBlock(*processor, buffer, midiBuffer);")

# A plug-in writes nothing on its host's standard output; an unknown ID is answered with null.
vesk_change_clap_wrapper("silent unknown plug-in ID"
    "        std::cout << \"Warning: CLAP asked for plugin_id '\" << plugin_id
                  << \"' and JuceCLAPWrapper ID is '\" << ClapJuceWrapper::desc.id << \"'\"
                  << std::endl;
"
    "")

set(vesk_clap_wrapper "${CMAKE_BINARY_DIR}/clap-juce-extensions/clap-juce-wrapper-vesk.cpp")
# Written through a copy so that an unchanged text keeps its time stamp and its object.
file(WRITE "${vesk_clap_wrapper}.new" "${vesk_clap_wrapper_text}")
configure_file("${vesk_clap_wrapper}.new" "${vesk_clap_wrapper}" COPYONLY)
set_property(TARGET clap_juce_sources PROPERTY INTERFACE_SOURCES "${vesk_clap_wrapper}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/Clap.cmake")

# Parameters in their own units (not 0..1), as every other format shows them. Events are
# applied at the start of the block they arrive in, as in the other formats, so that the
# engine's once-per-block parameter reading is the same whatever the format.
clap_juce_extensions_plugin(TARGET VeskQ84D
    CLAP_ID "com.veskaudio.q84d"
    CLAP_FEATURES audio-effect distortion stereo mono
    CLAP_MANUAL_URL "${VESK_LV2_URI}"
    CLAP_SUPPORT_URL "mailto:support@veskaudio.com"
    CLAP_USE_JUCE_PARAMETER_RANGES ALL
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 0
    CLAP_SUPPORTS_CUSTOM_FACTORY 1)

# The glue, and the preset-discovery factory the plug-in file offers beside the wrapper's plug-in
# factory (through the wrapper's custom-factory entry), go to the CLAP target alone.
target_sources(VeskQ84D_CLAP PRIVATE
    "${CMAKE_SOURCE_DIR}/source/formats/clap/ClapWrapperHooks.cpp"
    "${CMAKE_SOURCE_DIR}/source/formats/clap/ClapPresetDiscovery.cpp")

# The helper links its extension library into the shared code, which would give every JUCE
# module there (and every test and tool) new flags and rebuild them all. Only one of our files
# needs the extension classes, so the library goes to the CLAP target alone.
foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries VeskQ84D ${property})
    list(REMOVE_ITEM libraries clap_juce_extensions)
    set_target_properties(VeskQ84D PROPERTIES ${property} "${libraries}")
endforeach()
target_link_libraries(VeskQ84D_CLAP PRIVATE clap_juce_extensions)

# The continuous parameters accept the host's modulation through the wrapper's extension
# (-isystem<folder>, one word, since a source's options take no SHELL: groups).
set(vesk_clap_extension_includes
    "${VESK_CLAP_EXTENSIONS_DIR}/include"
    "${VESK_CLAP_EXTENSIONS_DIR}/clap-libs/clap/include"
    "${VESK_CLAP_EXTENSIONS_DIR}/clap-libs/clap-helpers/include")
list(TRANSFORM vesk_clap_extension_includes PREPEND "-isystem" OUTPUT_VARIABLE vesk_clap_extension_flags)
set_property(SOURCE "${CMAKE_SOURCE_DIR}/source/engine/ModulatableParameter.cpp" APPEND PROPERTY
             COMPILE_DEFINITIONS VESK_CLAP_MODULATION=1)
set_property(SOURCE "${CMAKE_SOURCE_DIR}/source/engine/ModulatableParameter.cpp" APPEND PROPERTY
             COMPILE_OPTIONS ${vesk_clap_extension_flags})

message(STATUS "Vesk Q84D: CLAP build from ${VESK_CLAP_EXTENSIONS_DIR}")
