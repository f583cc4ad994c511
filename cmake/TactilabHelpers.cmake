# Shared build settings and helpers for every target of the project.

include(Pch)

# -Wshadow=local is GCC's spelling; clang (the fuzz preset) has the same check under another name.
set(TACTILAB_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local>)
# In the CI build a warning in our own code fails it; third-party code never gets the flag.
if(TACTILAB_WERROR)
    list(APPEND TACTILAB_WARNINGS -Werror)
endif()

if(TACTILAB_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(TACTILAB_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# tactilab_warnings(<target>): our warning set, applied to our own targets only.
function(tactilab_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TACTILAB_WARNINGS}>)
endfunction()

# tactilab_add_gtest(<name> SOURCES ... LIBS ... [QT])
# A GoogleTest executable registered with ctest. QT selects the main that creates an offscreen
# QApplication. Tests are discovered when ctest runs, so a sanitizer report never breaks the build.
# A parameterised case is named by its suite's name generator alone: the value GoogleTest prints
# beside it is the raw bytes of the case (pointers included), which would make the ctest names
# unreadable and different from one run to the next.
function(tactilab_add_gtest name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tactilab_warnings(${name})
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE tactilab_qt_gtest_main)
        tactilab_pch(${name} QT_TEST)
    else()
        target_link_libraries(${name} PRIVATE tactilab_gtest_main)
        tactilab_pch(${name} TEST)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HIDBRIDGE_BACKEND=sim" TIMEOUT 300)
endfunction()
