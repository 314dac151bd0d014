# The VST3 format: the framework's own wrapper, with two changes.
#
# The wrapper keeps a thread_local flag that the audio thread reads whenever a host changes a
# parameter. In a library loaded with dlopen such a variable lives, by default, in storage the
# dynamic loader allocates (malloc) on each thread's first use, so the host's first block
# would allocate. Compiled for the initial-exec model, the library's two bytes of
# thread-local storage are placed with the thread itself when the host loads it, as every
# thread starts; nothing is allocated in a callback.
#
# JUCE 7.0.5's wrapper copies each input bus's channel mapping (a std::vector inside) by value
# in every process call, so the host's audio thread allocates and frees once per block. JUCE 8
# takes it by reference. The VST3 target alone compiles a copy of that header with the
# reference, found before the framework's own: the framework's sources, the hosting code the
# tests use and the other formats keep the original.
if(NOT TARGET VeskQ84D_VST3)
    return()
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(VeskQ84D_VST3 PRIVATE -ftls-model=initial-exec)
endif()

get_target_property(vesk_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(vesk_vst3_common "${vesk_juce_modules}/juce_audio_processors/format_types/juce_VST3Common.h")
# JUCE 8 keeps it elsewhere, already right.
if(NOT EXISTS "${vesk_vst3_common}")
    return()
endif()
file(READ "${vesk_vst3_common}" vesk_vst3_common_text)

set(vesk_mapping_copy "            const auto mapping = map[busIndex];")
string(FIND "${vesk_vst3_common_text}" "${vesk_mapping_copy}" vesk_mapping_copy_at)
if(vesk_mapping_copy_at LESS 0)
    return()
endif()

string(REPLACE "${vesk_mapping_copy}" "            const auto& mapping = map[busIndex];"
       vesk_vst3_common_text "${vesk_vst3_common_text}")
set(vesk_vst3_override "${CMAKE_BINARY_DIR}/vst3-wrapper")
set(vesk_vst3_common_copy "${vesk_vst3_override}/juce_audio_processors/format_types/juce_VST3Common.h")
# Written through a copy so that an unchanged text keeps its time stamp.
file(WRITE "${vesk_vst3_common_copy}.new" "${vesk_vst3_common_text}")
configure_file("${vesk_vst3_common_copy}.new" "${vesk_vst3_common_copy}" COPYONLY)
target_include_directories(VeskQ84D_VST3 BEFORE PRIVATE "${vesk_vst3_override}")
message(STATUS "Vesk Q84D: the VST3 wrapper takes its channel mappings by reference (JUCE 7 copies one per block)")
