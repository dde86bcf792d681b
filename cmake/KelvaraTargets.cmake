# Declares one static library per source folder and one test program per library,
# and applies the project's compiler settings to both.

find_program(KELVARA_CCACHE ccache)
if(KELVARA_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KELVARA_CCACHE}")
endif()

set(KELVARA_WARNINGS
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wmissing-declarations)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
    list(APPEND KELVARA_WARNINGS -Werror)
endif()

# Floating point stays exactly as written: no fused multiply-add, no fast maths.
add_compile_options(-ffp-contract=off)

if(KELVARA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
if(KELVARA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

set_property(GLOBAL PROPERTY KELVARA_LIBRARIES "")

# kelvara_library(<folder below src> [SUBFOLDERS <names>...] [DEPS <targets>...] [QT])
# Makes target kelvara_<folder with / replaced by _> from src/<folder>/*.cpp and, when
# tests/<folder> holds sources, the test program <target>_tests linking only that library.
# SUBFOLDERS names sub-folders of <folder> whose sources (and tests) join the same library.
# QT marks window code, the only code allowed to link Qt.
function(kelvara_library folder)
    cmake_parse_arguments(ARG "QT" "" "SUBFOLDERS;DEPS;TEST_DEPS" ${ARGN})
    set(source_globs "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
    set(test_globs "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
    foreach(sub IN LISTS ARG_SUBFOLDERS)
        list(APPEND source_globs "${PROJECT_SOURCE_DIR}/src/${folder}/${sub}/*.cpp")
        list(APPEND test_globs "${PROJECT_SOURCE_DIR}/tests/${folder}/${sub}/*.cpp")
    endforeach()
    string(REPLACE "/" "_" suffix "${folder}")
    set(target "kelvara_${suffix}")
    file(GLOB sources CONFIGURE_DEPENDS ${source_globs})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${KELVARA_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_property(TARGET ${target} PROPERTY KELVARA_QT_ALLOWED ${ARG_QT})
    if(ARG_QT)
        find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
    endif()
    set_property(GLOBAL APPEND PROPERTY KELVARA_LIBRARIES ${target})

    file(GLOB test_sources CONFIGURE_DEPENDS ${test_globs})
    if(KELVARA_TESTS AND test_sources)
        set(test_target "${target}_tests")
        add_executable(${test_target} ${test_sources})
        target_include_directories(${test_target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
        target_compile_options(${test_target} PRIVATE ${KELVARA_WARNINGS})
        target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS}
                              GTest::gmock GTest::gtest_main)
        add_test(NAME ${test_target} COMMAND ${test_target})
        set_tests_properties(${test_target} PROPERTIES TIMEOUT 600)
    endif()
    # Window tests run offscreen under their own main, which makes the application object;
    # it takes the place of the main of gtest_main.
    if(KELVARA_TESTS AND test_sources AND ARG_QT)
        target_sources(${test_target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/WindowTestMain.cpp")
        target_link_libraries(${test_target} PRIVATE Qt6::Widgets)
    endif()
endfunction()

# Stops configuration when a target that is not window code links Qt, directly or
# through another library.
function(_kelvara_links_qt target out visited)
    set(result FALSE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs)
        set(libs "")
    endif()
    foreach(lib IN LISTS libs)
        if(lib MATCHES "Qt[0-9]*::|^Qt[0-9]")
            set(result TRUE)
        elseif(TARGET ${lib} AND NOT lib IN_LIST visited)
            list(APPEND visited ${lib})
            _kelvara_links_qt(${lib} sub "${visited}")
            if(sub)
                set(result TRUE)
            endif()
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(kelvara_check_layering)
    get_property(libraries GLOBAL PROPERTY KELVARA_LIBRARIES)
    foreach(target IN LISTS libraries)
        get_target_property(allowed ${target} KELVARA_QT_ALLOWED)
        if(NOT allowed)
            _kelvara_links_qt(${target} links "")
            if(links)
                message(FATAL_ERROR "${target} is core code and must not link Qt")
            endif()
        endif()
    endforeach()
endfunction()
