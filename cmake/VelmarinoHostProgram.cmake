# Programs that load the built plug-in through the framework's plug-in
# hosting, as a DAW does: the headless host (tools/) and the instance-scale
# benchmark (benchmarks/). They carry their own copy of the framework, never
# the plug-in's shared code, and share one set of framework options, so that
# the framework compiles the same for both (and ccache serves the second).
# VST3 everywhere; LV2 too where the plug-in is built as LV2 (Linux).
function(velmarino_add_host_program target)
    set(host_lv2 0)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(host_lv2 1)
    endif()

    juce_add_console_app(${target}
        PRODUCT_NAME "${target}"
        COMPANY_NAME "Quenbar"
        VERSION "1.0.0")

    target_compile_definitions(${target}
        PRIVATE
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_VST=0
            JUCE_PLUGINHOST_LADSPA=0
            JUCE_PLUGINHOST_LV2=${host_lv2}
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_USE_FLAC=0
            JUCE_USE_OGGVORBIS=0
            JUCE_USE_LAME_AUDIO_FORMAT=0
            JUCE_USE_WINDOWS_MEDIA_FORMAT=0
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0)

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
            juce::juce_audio_formats
            juce::juce_gui_extra
            juce::juce_recommended_config_flags)

    # Reading an editor's pixels and clicking into it needs Xlib (and XTest
    # when it is there); other platforms build without it.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        find_package(X11 REQUIRED)
        target_include_directories(${target} PRIVATE ${X11_INCLUDE_DIR})
        target_link_libraries(${target} PRIVATE ${X11_LIBRARIES})
        if(X11_XTest_FOUND)
            target_link_libraries(${target} PRIVATE ${X11_XTest_LIB})
            target_compile_definitions(${target} PRIVATE VELMARINO_HOST_HAS_XTEST=1)
        endif()
    endif()
endfunction()
