# The JUCE modules are compiled once into `kalustra_juce`, a static library that the plug-in code,
# every edition's bundle, the tests and the tools link. JUCE's module targets carry their sources as
# interface sources, so linking them privately here keeps them from being compiled again by each
# consumer; their include paths and definitions are re-exported below.
add_library(kalustra_juce STATIC)

target_link_libraries(kalustra_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Settings shared by every target that includes JUCE headers. The plug-in format flags match what
# juce_add_plugin defines for a VST3-only plug-in, so the modules and the wrappers agree.
target_compile_definitions(kalustra_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JucePlugin_Build_VST=0
        JucePlugin_Build_VST3=1
        JucePlugin_Build_AU=0
        JucePlugin_Build_AUv3=0
        JucePlugin_Build_AAX=0
        JucePlugin_Build_Standalone=0
        JucePlugin_Build_Unity=0
        JucePlugin_Build_LV2=0
        JucePlugin_Enable_ARA=0
    INTERFACE
        $<TARGET_PROPERTY:kalustra_juce,COMPILE_DEFINITIONS>)

target_include_directories(kalustra_juce
    INTERFACE
        $<TARGET_PROPERTY:kalustra_juce,INCLUDE_DIRECTORIES>)

set_target_properties(kalustra_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
