# The CLAP plug-in: the same shared code, wrapped by clap-juce-extensions, the
# bridge JUCE plug-ins use to build a CLAP. The bridge (with the CLAP headers
# and clap-helpers) comes as a source archive beside the framework archives; it
# is unpacked into the build folder once and never into the source tree.
#   VELMARINO_BUILD_CLAP     AUTO (default): build it when the archive is there,
#                            otherwise say so and build the other formats;
#                            ON: the archive is required; OFF: no CLAP
#   VELMARINO_THIRD_PARTY    folder holding the archive (default ../shared/third_party)

set(VELMARINO_BUILD_CLAP AUTO CACHE STRING "Build the CLAP plug-in (needs the clap-juce-extensions archive): AUTO, ON or OFF")
set_property(CACHE VELMARINO_BUILD_CLAP PROPERTY STRINGS AUTO ON OFF)

set(velmarino_clap_archive_name "clap-juce-extensions-0.26.0-51a9359")

# The CLAP id is the plug-in's identity in hosts' projects: it never changes.
set(velmarino_clap_id "com.quenbar.velmarino")

function(velmarino_add_clap_plugin target)
    if(NOT VELMARINO_BUILD_CLAP)
        return()
    endif()

    set(third_party "$ENV{VELMARINO_THIRD_PARTY}")
    if(third_party STREQUAL "")
        set(third_party "${PROJECT_SOURCE_DIR}/../shared/third_party")
    endif()
    get_filename_component(third_party "${third_party}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")

    set(archive "${third_party}/${velmarino_clap_archive_name}.tar.gz")
    set(unpacked "${CMAKE_BINARY_DIR}/_deps/${velmarino_clap_archive_name}")

    if(NOT EXISTS "${unpacked}/.unpacked")
        if(NOT EXISTS "${archive}")
            set(missing "The CLAP plug-in needs ${archive} (set VELMARINO_THIRD_PARTY to the folder that holds it)")
            if(VELMARINO_BUILD_CLAP STREQUAL "AUTO")
                message(WARNING "${missing}; building without the CLAP.")
                return()
            endif()
            message(FATAL_ERROR "${missing}, or configure with -DVELMARINO_BUILD_CLAP=OFF to build without it.")
        endif()
        file(REMOVE_RECURSE "${unpacked}")
        file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${unpacked}")
        file(TOUCH "${unpacked}/.unpacked")
    endif()

    # The bridge's own example plug-ins would fetch a framework from the network.
    set(CLAP_JUCE_EXTENSIONS_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
    add_subdirectory("${unpacked}/clap-juce-extensions" clap-juce-extensions EXCLUDE_FROM_ALL)

    clap_juce_extensions_plugin(TARGET ${target}
        CLAP_ID "${velmarino_clap_id}"
        CLAP_FEATURES instrument synthesizer)

    # On Windows the library carries the same version resource as the VST3's
    # (Explorer's Details tab), which the framework compiles for its formats.
    if(TARGET ${target}_rc_lib)
        target_link_libraries(${target}_CLAP PRIVATE ${target}_rc_lib)
    endif()
endfunction()
