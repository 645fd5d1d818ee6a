# Run as `cmake -DBUNDLE=<Velmarino.lv2> -P AmendLv2Turtle.cmake` after the
# framework's helper has written the bundle's Turtle files (JUCE 7.0.5 and
# 8.0.12 write the same). It amends what the LV2 schemas reject and what would
# give hosts wrong facts, and nothing else:
#   dsp.ttl      the plug-in is also a doap:Project (the subject that
#                doap:maintainer and doap:release describe); the maker has no
#                homepage or mailbox, so the empty relative references <> (which
#                resolve to dsp.ttl's own file) are dropped
#   ui.ttl       ui:noUserResize is a feature, not extension data, and
#                opts:interface is extension data, not a feature
#   manifest.ttl the key of the framework's program preset is declared as a
#                property with a label
# Each amendment applies only where the framework's text is found, so a
# framework that writes valid data is left as it is; the bundle's validation
# (scripts/validate_plugins.sh) shows what remains.

if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "AmendLv2Turtle: BUNDLE must name the .lv2 folder")
endif()

# Replaces text in one of the bundle's files. (Turtle's semicolons would split
# a CMake list, so each amendment is a call of its own.)
function(amend file from to)
    set(path "${BUNDLE}/${file}")
    if(NOT EXISTS "${path}")
        return()
    endif()
    file(READ "${path}" text)
    string(REPLACE "${from}" "${to}" amended "${text}")
    if(NOT amended STREQUAL text)
        file(WRITE "${path}" "${amended}")
    endif()
endfunction()

amend(dsp.ttl "\ta lv2:InstrumentPlugin ;\n" "\ta lv2:InstrumentPlugin , doap:Project ;\n")
amend(dsp.ttl "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")
amend(dsp.ttl "\t\tfoaf:homepage <> ;\n" "")
amend(dsp.ttl "\t\tfoaf:mbox <> ;\n" "")
amend(ui.ttl "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n"
             "\t\topts:interface ,\n\t\tui:resize ;\n")
amend(ui.ttl "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:interface ,\n"
             "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n")

# The framework names the key "<plug-in URI>:Program"; it is found in the
# manifest rather than built here, so the URI keeps one home.
set(manifest "${BUNDLE}/manifest.ttl")
if(EXISTS "${manifest}")
    file(READ "${manifest}" text)
    string(REGEX MATCH "state:state \\[ <([^>]+:Program)>" found "${text}")
    set(program_key "${CMAKE_MATCH_1}")
    string(FIND "${text}" "<${program_key}>\n\ta rdf:Property" declared)
    if(found AND declared EQUAL -1)
        file(APPEND "${manifest}"
            "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "\n"
            "<${program_key}>\n"
            "\ta rdf:Property ;\n"
            "\trdfs:label \"program\" ;\n"
            "\trdfs:comment \"The index of the plug-in's program that a preset selects.\" ;\n"
            "\trdfs:range xsd:int .\n")
    endif()
endif()
