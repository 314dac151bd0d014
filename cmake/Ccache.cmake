# Use ccache when the machine has it: JUCE's modules are large and rarely change. Paths
# are hashed relative to the source folder, so another checkout or build folder on the
# same machine reuses the cached objects.
#
# The launcher is a single program, a small script in the build folder that sets ccache's
# options and runs it: JUCE 8 hands the launcher on to the build of its juceaide tool,
# where a list such as "cmake -E env ... ccache" would not survive.
find_program(VESK_CCACHE ccache)
if(VESK_CCACHE)
    set(_vesk_launcher "${CMAKE_BINARY_DIR}/ccache-launcher.sh")
    file(WRITE "${_vesk_launcher}"
        "#!/bin/sh\n"
        "CCACHE_BASEDIR='${CMAKE_SOURCE_DIR}' CCACHE_NOHASHDIR=1 exec '${VESK_CCACHE}' \"$@\"\n")
    file(CHMOD "${_vesk_launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_C_COMPILER_LAUNCHER "${_vesk_launcher}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${_vesk_launcher}")
endif()
