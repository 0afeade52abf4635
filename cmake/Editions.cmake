# One VST3 bundle per edition. Each bundle's own code is only the factory entry (processor/Plugin.cpp)
# and the framework's VST3 wrapper; everything else comes from the `kalustra` library.
#
#   index  name                          plug-in code
#   -1     Senvo Kalustra Corla Master   SKcm
#    0     Senvo Kalustra Body           SKbd
#    1     Senvo Kalustra Tape           SKtp
#    2     Senvo Kalustra Sheen          SKsh
#    3     Senvo Kalustra Attack         SKat
#    4     Senvo Kalustra Density        SKdn
set(kalustra_edition_indices -1 0 1 2 3 4)

# Without KALUSTRA_ALL_EDITIONS only the selected edition is built, plus any listed here
# (the sanitizer builds add the full edition, whose editor is the busiest).
set(KALUSTRA_EXTRA_EDITIONS "" CACHE STRING "Further edition indices to build when not building all")
set(kalustra_edition_targets SenvoKalustraCorlaMaster SenvoKalustraBody SenvoKalustraTape
                             SenvoKalustraSheen SenvoKalustraAttack SenvoKalustraDensity)
set(kalustra_edition_names "Senvo Kalustra Corla Master" "Senvo Kalustra Body" "Senvo Kalustra Tape"
                           "Senvo Kalustra Sheen" "Senvo Kalustra Attack" "Senvo Kalustra Density")
set(kalustra_edition_codes SKcm SKbd SKtp SKsh SKat SKdn)

function(kalustra_add_edition index target name code)
    juce_add_plugin(${target}
        PRODUCT_NAME "${name}"
        PLUGIN_NAME "${name}"
        DESCRIPTION "${name}"
        COMPANY_NAME "Senvo"
        COMPANY_WEBSITE ""
        COMPANY_EMAIL ""
        PLUGIN_MANUFACTURER_CODE Snvo
        PLUGIN_CODE ${code}
        VERSION 1.0
        FORMATS VST3
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES Fx
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/processor/Plugin.cpp")
    target_compile_definitions(${target} PRIVATE KALUSTRA_EDITION_INDEX=${index})
    target_link_libraries(${target} PRIVATE kalustra)

    set_property(GLOBAL APPEND PROPERTY KALUSTRA_BUNDLES "${target}")
endfunction()

foreach(i RANGE 5)
    list(GET kalustra_edition_indices ${i} index)
    list(GET kalustra_edition_targets ${i} target)
    list(GET kalustra_edition_names ${i} name)
    list(GET kalustra_edition_codes ${i} code)

    if(KALUSTRA_ALL_EDITIONS OR index EQUAL KALUSTRA_EDITION OR index IN_LIST KALUSTRA_EXTRA_EDITIONS)
        kalustra_add_edition(${index} ${target} "${name}" ${code})
    endif()

    if(index EQUAL KALUSTRA_EDITION)
        set(KALUSTRA_INSTALLED_TARGET ${target})
        set(KALUSTRA_INSTALLED_NAME "${name}")
    endif()
endforeach()

if(NOT KALUSTRA_INSTALLED_TARGET)
    message(FATAL_ERROR "KALUSTRA_EDITION must be -1 or 0..4, not '${KALUSTRA_EDITION}'")
endif()

# Path of each edition's bundle folder ("<name>.vst3"), for the tests and for installation.
function(kalustra_bundle_dir target out_var)
    get_target_property(artefact ${target}_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    set(${out_var} "${artefact}" PARENT_SCOPE)
endfunction()

kalustra_bundle_dir(${KALUSTRA_INSTALLED_TARGET} KALUSTRA_BUNDLE_DIR)

# `cmake --install` copies the selected edition's bundle to the folder VST3 hosts scan.
set(KALUSTRA_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder the VST3 bundle is installed into")
install(DIRECTORY "${KALUSTRA_BUNDLE_DIR}"
        DESTINATION "${KALUSTRA_VST3_INSTALL_DIR}"
        USE_SOURCE_PERMISSIONS)
