# The plug-in: its shared code (a static library that the tests, benchmarks and
# fuzzers link too) and the VST3, CLAP and (on Linux) LV2 wrappers around it.

# The bundle's moduleinfo.json is written by a helper program that the build
# runs; a cross build cannot run it. (JUCE 7.0.5 predates the option.)
set(velmarino_platform_plugin_options)
if(CMAKE_CROSSCOMPILING)
    list(APPEND velmarino_platform_plugin_options VST3_AUTO_MANIFEST FALSE)
endif()

# LV2 for Linux hosts that load no VST3 and for those that treat LV2 as their
# own. Its turtle files are written by a helper program that the build runs,
# so a cross build keeps VST3 alone.
set(velmarino_formats VST3)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND velmarino_formats LV2)
endif()

# The LV2 URI is the plug-in's identity in hosts' projects: it never changes.
# (JUCE 7.0.5 warns about any URI that does not start with http; a URN is a
# valid URI and JUCE 8 accepts it.)
set(velmarino_lv2_uri "urn:quenbar:velmarino")

# The version hosts see in the plug-in's class information (VST3) and
# descriptor (CLAP).
set(velmarino_plugin_version "1.0.0")

juce_add_plugin(Velmarino
    PRODUCT_NAME "Velmarino"
    COMPANY_NAME "Quenbar"
    VERSION "${velmarino_plugin_version}"
    PLUGIN_MANUFACTURER_CODE VLMR
    PLUGIN_CODE VLMR
    FORMATS ${velmarino_formats}
    LV2URI "${velmarino_lv2_uri}"
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE
    ${velmarino_platform_plugin_options})

# The framework's helper writes the LV2 bundle's Turtle files after the link;
# what the LV2 schemas reject in them is amended right after it.
if(TARGET Velmarino_LV2)
    add_custom_command(TARGET Velmarino_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:Velmarino_LV2>
                -P "${CMAKE_CURRENT_LIST_DIR}/AmendLv2Turtle.cmake"
        VERBATIM)
endif()

# Hosts see version 1.0.0 in the VST3 class information, while the library's
# Windows version resource carries the product version (1.2.0). The framework
# takes both from one property, so on Windows the information file that the
# resource is generated from is written again with the product version.
if(WIN32 AND COMMAND _juce_write_configure_time_info)
    set_target_properties(Velmarino PROPERTIES JUCE_VERSION "${PROJECT_VERSION}")
    _juce_write_configure_time_info(Velmarino)
endif()

file(GLOB_RECURSE velmarino_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/*.cpp"
    "${PROJECT_SOURCE_DIR}/source/*.h")
target_sources(Velmarino PRIVATE ${velmarino_sources})
target_include_directories(Velmarino PUBLIC "${PROJECT_SOURCE_DIR}/source")

file(GLOB velmarino_resources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*.png")
juce_add_binary_data(VelmarinoResources
    HEADER_NAME VelmarinoResources.h
    NAMESPACE VelmarinoResources
    SOURCES ${velmarino_resources})

# Debian's JUCE 7.0.5 defines the LV2 URI as the plug-in's name, a relative
# URI, before the framework's generated JuceLV2Defines.h can define it, unless
# the compiler already has it; so it is given here, for every version.
target_compile_definitions(Velmarino
    PUBLIC
        JucePlugin_LV2URI="${velmarino_lv2_uri}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(Velmarino
    PRIVATE
        VelmarinoResources
        juce::juce_audio_utils
    PUBLIC
        juce::juce_recommended_config_flags)

# Project code compiles cleanly at the usual warning level; the framework's
# own sources are left alone.
set(velmarino_warning_flags -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)
set_source_files_properties(${velmarino_sources} PROPERTIES COMPILE_OPTIONS "${velmarino_warning_flags}")

# The CLAP wraps the same shared code (cmake/VelmarinoClap.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/VelmarinoClap.cmake")
velmarino_add_clap_plugin(Velmarino)

# Other targets (tests, benchmarks, fuzzers) link the shared code and see the
# same framework headers and definitions, without compiling the framework again.
function(velmarino_link_shared_code target)
    target_link_libraries(${target} PRIVATE Velmarino)
    target_include_directories(${target} PRIVATE
        "${PROJECT_SOURCE_DIR}/source"
        $<TARGET_PROPERTY:Velmarino,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Velmarino,COMPILE_DEFINITIONS>)
endfunction()
