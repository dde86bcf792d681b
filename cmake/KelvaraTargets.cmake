# Declares one static library per source folder and one test program per library,
# applies the project's compiler settings to both, and checks the libraries' layering.

find_program(KELVARA_CCACHE ccache)
if(KELVARA_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KELVARA_CCACHE}")
endif()

set(KELVARA_WARNINGS
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wmissing-declarations)
# Warnings are errors in CI. The choice is kept in the cache, so that the build's own
# re-run of the configuration, which does not see the variable, keeps it.
if(DEFINED ENV{CI})
    if(NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
        set(KELVARA_WERROR ON CACHE BOOL "Warnings are errors" FORCE)
    else()
        set(KELVARA_WERROR OFF CACHE BOOL "Warnings are errors" FORCE)
    endif()
endif()
if(KELVARA_WERROR)
    list(APPEND KELVARA_WARNINGS -Werror)
endif()

# Floating point stays exactly as written: no fused multiply-add, no fast maths.
add_compile_options(-ffp-contract=off)

# The LLVM linker links the sanitizer builds' test programs in half the time of the default
# one, on several threads; the default linker stays where it is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KELVARA_HAVE_LLD)
if(KELVARA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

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

# kelvara_run_in_test_environment(<test program>)
# CTest lists and runs the program's tests through scripts/test-env, which gives each the
# environment that scripts/run-tests gives the programs: the project's fonts, the C.UTF-8
# locale, the time zone UTC, Qt offscreen, soft checks that abort, and empty home and XDG
# folders of its own. Call it before gtest_discover_tests, which reads the property.
function(kelvara_run_in_test_environment test_target)
    set_property(TARGET ${test_target} PROPERTY CROSSCOMPILING_EMULATOR
                 "${PROJECT_SOURCE_DIR}/scripts/test-env")
endfunction()

# kelvara_library(<folder below src> [SUBFOLDERS <names>...] [DEPS <targets>...] [QT])
# Makes target kelvara_<folder with / replaced by _> from src/<folder>/*.cpp and, when
# tests/<folder> holds sources, the test program <target>_tests linking only that library.
# SUBFOLDERS names sub-folders of <folder> whose sources (and tests) join the same library.
# DEPS are the libraries it links and whose headers it may include (with theirs); QT marks
# window code, the only code allowed to link Qt.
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
    # The library's folders: its own and the sub-folders that join it.
    set(folders ${folder})
    foreach(sub IN LISTS ARG_SUBFOLDERS)
        list(APPEND folders "${folder}/${sub}")
    endforeach()
    set_property(TARGET ${target} PROPERTY KELVARA_FOLDER ${folders})
    set_property(TARGET ${target} PROPERTY KELVARA_DEPS ${ARG_DEPS})
    if(ARG_QT)
        find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
    endif()
    set_property(GLOBAL APPEND PROPERTY KELVARA_LIBRARIES ${target})

    file(GLOB test_sources CONFIGURE_DEPENDS ${test_globs})
    if(KELVARA_TESTS AND test_sources)
        set(test_target "${target}_tests")
        add_executable(${test_target} ${test_sources})
        target_include_directories(${test_target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
        # Test sources are optimised for debugging: they compile in half the time, and the
        # code they test keeps its own optimisation.
        target_compile_options(${test_target} PRIVATE ${KELVARA_WARNINGS} $<$<CONFIG:Debug>:-Og>)
        # Tests take the programs' texts from the catalogue (tests/support/CatalogueTexts.h).
        # Its path is compiled into one small source alone: a path of the source tree on the
        # command line of every test source would keep the compiler cache from serving
        # another clone.
        set(catalogue_path "${PROJECT_SOURCE_DIR}/tests/support/CataloguePath.cpp")
        target_sources(${test_target} PRIVATE "${catalogue_path}")
        set_property(SOURCE "${catalogue_path}" PROPERTY COMPILE_DEFINITIONS
            KELVARA_TEXT_CATALOGUE="${PROJECT_SOURCE_DIR}/resources/texts/catalogue.txt")
        target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS}
                              GTest::gmock GTest::gtest_main)
        # CTest starts the program once per test: a position-dependent program skips the
        # dynamic loader's relocation of its large sanitizer data at every start.
        target_link_options(${test_target} PRIVATE -no-pie)
        # Each test is its own CTest entry, named <folder>/<suite>.<test> and labelled with
        # its program; discovery runs when CTest starts, so building stays quick.
        kelvara_run_in_test_environment(${test_target})
        gtest_discover_tests(${test_target}
            TEST_PREFIX "${folder}/"
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES
                TIMEOUT 60
                LABELS ${test_target})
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

# The folders of <target> and of every project library it declares, directly or through
# the libraries it declares.
function(_kelvara_declared_folders target out)
    set(pending ${target})
    set(seen "")
    set(folders "")
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(folder ${current} KELVARA_FOLDER)
        if(folder)
            list(APPEND folders ${folder})
            get_target_property(deps ${current} KELVARA_DEPS)
            foreach(dep IN LISTS deps)
                if(TARGET ${dep})
                    list(APPEND pending ${dep})
                endif()
            endforeach()
        endif()
    endwhile()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Stops configuration when core code links Qt, and adds the test `layering`, which fails
# when a library includes a header of a project library it does not declare.
function(kelvara_check_layering)
    get_property(libraries GLOBAL PROPERTY KELVARA_LIBRARIES)
    set(rules "# Written by kelvara_check_layering from the libraries' declared dependencies.\n")
    set(all_folders "")
    set(all_owners "")
    foreach(target IN LISTS libraries)
        get_target_property(allowed ${target} KELVARA_QT_ALLOWED)
        if(NOT allowed)
            _kelvara_links_qt(${target} links "")
            if(links)
                message(FATAL_ERROR "${target} is core code and must not link Qt")
            endif()
        endif()
        get_target_property(folder ${target} KELVARA_FOLDER)
        _kelvara_declared_folders(${target} declared)
        foreach(owned IN LISTS folder)
            list(APPEND all_folders ${owned})
            list(APPEND all_owners ${target})
        endforeach()
        string(APPEND rules "set(KELVARA_LAYER_ALLOWED_${target} \"${declared}\")\n")
        string(APPEND rules "set(KELVARA_LAYER_FOLDER_${target} \"${folder}\")\n")
    endforeach()
    string(APPEND rules "set(KELVARA_LAYER_TARGETS \"${libraries}\")\n")
    string(APPEND rules "set(KELVARA_LAYER_FOLDERS \"${all_folders}\")\n")
    string(APPEND rules "set(KELVARA_LAYER_FOLDER_OWNERS \"${all_owners}\")\n")
    if(KELVARA_TESTS)
        set(rules_file "${PROJECT_BINARY_DIR}/layering-rules.cmake")
        file(CONFIGURE OUTPUT "${rules_file}" CONTENT "${rules}" @ONLY)
        add_test(NAME layering
                 COMMAND "${CMAKE_COMMAND}" "-DRULES=${rules_file}"
                         "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src"
                         -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake")
        # The check itself, on a small tree with one include that breaks its layering.
        set(fixture "${PROJECT_SOURCE_DIR}/tests/layering")
        add_test(NAME layering_catches_an_undeclared_include
                 COMMAND "${CMAKE_COMMAND}" "-DRULES=${fixture}/rules.cmake"
                         "-DSOURCE_DIR=${fixture}/src"
                         -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake")
        set_tests_properties(layering_catches_an_undeclared_include PROPERTIES
            PASS_REGULAR_EXPRESSION
            "low/Bad\\.h: includes \"high/High\\.h\" of kelvara_high, which kelvara_low does not declare"
            FAIL_REGULAR_EXPRESSION "(high/High|top/Top)\\.(h|cpp):")
    endif()
endfunction()

# kelvara_group_sources()
# With KELVARA_GROUP_SIZE above 1, compiles the sources of every library and test program in
# groups of about that many per translation unit: the headers they share are parsed once a
# group, which divides the build's time by about three. Each group is a file of #include
# lines written below the build folder with paths relative to it, so that another clone in
# another folder builds from the same compiler cache. Sources with options or definitions of
# their own, and those marked KELVARA_COMPILE_ALONE, are compiled alone. File-scope names must therefore be unique within a target:
# a helper that two sources of one target need is shared, not written twice; and no source
# has a using-directive or a using-enum-declaration at file scope or leaves a macro defined,
# which would carry into the sources after it. The test
# `file_scope_names` checks both on the sources each target would group, whatever the group
# size. Call it once, from the folder whose source properties apply (src), after the last
# target.
function(kelvara_group_sources)
    set(grouping TRUE)
    if(NOT KELVARA_GROUP_SIZE OR KELVARA_GROUP_SIZE LESS 2)
        set(grouping FALSE)
    endif()
    set(source_lists "")
    get_property(libraries GLOBAL PROPERTY KELVARA_LIBRARIES)
    set(targets "")
    foreach(library IN LISTS libraries)
        list(APPEND targets ${library})
        if(TARGET ${library}_tests)
            list(APPEND targets ${library}_tests)
        endif()
    endforeach()
    set(group_dir "${CMAKE_CURRENT_BINARY_DIR}/groups")
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        set(grouped "")
        set(alone "")
        foreach(source IN LISTS sources)
            set(own "")
            foreach(property IN ITEMS COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS
                                      INCLUDE_DIRECTORIES GENERATED KELVARA_COMPILE_ALONE)
                get_source_file_property(value "${source}" ${property})
                if(value)
                    set(own TRUE)
                endif()
            endforeach()
            string(FIND "${source}" "${PROJECT_SOURCE_DIR}/" at)
            if(own OR NOT at EQUAL 0 OR NOT source MATCHES "\\.cpp$"
               OR source MATCHES "/tests/support/")
                list(APPEND alone "${source}")
            else()
                list(APPEND grouped "${source}")
            endif()
        endforeach()
        list(SORT grouped)
        string(APPEND source_lists "target ${target}\n")
        foreach(source IN LISTS grouped)
            file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
            string(APPEND source_lists "${relative}\n")
        endforeach()
        list(LENGTH grouped count)
        if(NOT grouping OR count LESS 2)
            continue()
        endif()
        # Groups of nearly equal size, in the sources' order.
        math(EXPR group_count "(${count} + ${KELVARA_GROUP_SIZE} - 1) / ${KELVARA_GROUP_SIZE}")
        set(group_files "")
        set(first 0)
        foreach(group RANGE 1 ${group_count})
            math(EXPR last "${count} * ${group} / ${group_count}")
            set(content "// Written by kelvara_group_sources: one translation unit of ${target}.\n")
            set(index ${first})
            while(index LESS last)
                list(GET grouped ${index} source)
                file(RELATIVE_PATH relative "${group_dir}" "${source}")
                string(APPEND content "#include \"${relative}\"\n")
                math(EXPR index "${index} + 1")
            endwhile()
            set(group_file "${group_dir}/${target}_${group}.cpp")
            file(CONFIGURE OUTPUT "${group_file}" CONTENT "${content}" @ONLY)
            list(APPEND group_files "${group_file}")
            set(first ${last})
        endforeach()
        set_property(TARGET ${target} PROPERTY SOURCES ${alone} ${group_files})
    endforeach()
    if(KELVARA_TESTS)
        set(list_file "${PROJECT_BINARY_DIR}/grouped-sources.txt")
        file(CONFIGURE OUTPUT "${list_file}" CONTENT "${source_lists}" @ONLY)
        add_test(NAME file_scope_names
                 COMMAND kelvara_check_file_scope "${list_file}" "${PROJECT_SOURCE_DIR}")
        # The check itself, on a small target whose sources repeat a name, clash with a
        # using-declaration and a namespace alias, and carry a using-directive, a macro and a
        # using-enum-declaration into the sources after them.
        set(fixture "${PROJECT_SOURCE_DIR}/tests/filescope")
        add_test(NAME file_scope_names_catches_a_repeat_and_what_carries_over
                 COMMAND kelvara_check_file_scope "${fixture}/sources.txt")
        set_tests_properties(file_scope_names_catches_a_repeat_and_what_carries_over PROPERTIES
            PASS_REGULAR_EXPRESSION
            "Second\\.cpp:[0-9]+: file-scope name LogLeftOut is declared in First\\.cpp too, in kelvara_fixture\n.*Second\\.cpp:[0-9]+: file-scope \"using namespace fixture_detail;\"[^\n]*\n.*Second\\.cpp:[0-9]+: file-scope name Helper is declared in First\\.cpp too[^\n]*\n.*Second\\.cpp:[0-9]+: file-scope name detail is declared in First\\.cpp too[^\n]*\n.*Carries\\.cpp:[0-9]+: macro FIXTURE_LIMIT is not #undef'd[^\n]*\n.*Carries\\.cpp:[0-9]+: file-scope \"using enum fixture_detail::TColour;\"[^\n]*\n.*Violations of the grouped build's file-scope rule: 6\n"
            FAIL_REGULAR_EXPRESSION "(Quiet|Other)\\.cpp:")
    endif()
endfunction()
