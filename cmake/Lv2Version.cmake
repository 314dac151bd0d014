# Writes the project's version into a JUCE-generated LV2 description (dsp.ttl):
#   cmake -DTTL=<bundle>/dsp.ttl -DVERSION=1.0.0 -P Lv2Version.cmake
#
# LV2 gives a plug-in two numbers, lv2:minorVersion and lv2:microVersion, and hosts load the
# bundle with the highest pair. JUCE fills them from the last two parts of the version, so
# 1.0.0 reads 0.0 and the major number is lost. Here the minor number carries the major and
# the micro number minor * 1000 + patch: 1.0.0 is 1.0, 1.0.2 is 1.2, 1.3.0 is 1.3000, and a
# later release always has the higher pair. doap:revision keeps the full text.
if(NOT TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "Lv2Version: no description at '${TTL}'")
endif()

if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "Lv2Version: '${VERSION}' is not major.minor.patch")
endif()
set(major "${CMAKE_MATCH_1}")
set(minor "${CMAKE_MATCH_2}")
set(patch "${CMAKE_MATCH_3}")

if(minor GREATER 999 OR patch GREATER 999)
    message(FATAL_ERROR "Lv2Version: minor and patch numbers above 999 do not fit the micro version")
endif()

math(EXPR lv2Minor "${major}")
math(EXPR lv2Micro "${minor} * 1000 + ${patch}")

file(READ "${TTL}" text)
string(REGEX REPLACE "lv2:minorVersion [0-9]+ " "lv2:minorVersion ${lv2Minor} " text "${text}")
string(REGEX REPLACE "lv2:microVersion [0-9]+ " "lv2:microVersion ${lv2Micro} " text "${text}")

if(NOT text MATCHES "lv2:minorVersion ${lv2Minor} " OR NOT text MATCHES "lv2:microVersion ${lv2Micro} ")
    message(FATAL_ERROR "Lv2Version: no lv2:minorVersion or lv2:microVersion in '${TTL}'")
endif()

file(WRITE "${TTL}" "${text}")
