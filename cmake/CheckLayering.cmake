# cmake -DRULES=<rules file> -DSOURCE_DIR=<src folder> -P CheckLayering.cmake
# Fails when a library's source or header includes a header of a project library that the
# library does not declare, directly or through the libraries it declares. The rules file
# names each library's folder and the folders it may include from (kelvara_check_layering
# writes it from the declared dependencies).
cmake_minimum_required(VERSION 3.25)
include("${RULES}")
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# Each entry of KELVARA_LAYER_FOLDERS belongs to the library at the same place of
# KELVARA_LAYER_FOLDER_OWNERS (a library may own sub-folders besides its own).
if(NOT DEFINED KELVARA_LAYER_FOLDER_OWNERS)
    set(KELVARA_LAYER_FOLDER_OWNERS "${KELVARA_LAYER_TARGETS}")
endif()

set(violations "")
foreach(target IN LISTS KELVARA_LAYER_TARGETS)
    set(allowed "${KELVARA_LAYER_ALLOWED_${target}}")
    set(files "")
    foreach(folder IN LISTS KELVARA_LAYER_FOLDER_${target})
        file(GLOB folder_files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
        list(APPEND files ${folder_files})
    endforeach()
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1"
                   included "${line}")
            get_filename_component(included_folder "${included}" DIRECTORY)
            if(included_folder IN_LIST allowed)
                continue()
            endif()
            file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
            list(FIND KELVARA_LAYER_FOLDERS "${included_folder}" index)
            if(index GREATER_EQUAL 0)
                list(GET KELVARA_LAYER_FOLDER_OWNERS ${index} owner)
                list(APPEND violations
                     "${name}: includes \"${included}\" of ${owner}, which ${target} does not declare")
            elseif(included_folder AND EXISTS "${SOURCE_DIR}/${included}")
                list(APPEND violations
                     "${name}: includes \"${included}\", which belongs to no declared library")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    # One unwrapped line each, so that the lines can be searched.
    foreach(violation IN LISTS violations)
        message(NOTICE "${violation}")
    endforeach()
    list(LENGTH violations count)
    message(FATAL_ERROR "Includes outside the declared layers: ${count}")
endif()
list(LENGTH KELVARA_LAYER_TARGETS count)
message(STATUS "The includes of ${count} libraries keep to their declared layers")
