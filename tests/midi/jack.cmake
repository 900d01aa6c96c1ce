# The JACK backend's own decisions, driven with the notices a server would send: no server needed.
if(TARGET kw_platform_midi)
    kw_add_gtest(kw_jack_logic_tests LABEL midi
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/JackLogicTest.cpp
        LIBS kw_platform_midi)
    target_include_directories(kw_jack_logic_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/midi)
endif()
