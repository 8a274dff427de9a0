# Fails when an engine file includes a header of a layer it must not know.
# The compiler builds the model and the runtime plays it: neither includes the
# other, and the model knows neither. Files at the top of engine/ (the engine
# object, its rings and shared helpers) reach only the model, except
# Engine.cpp, where the layers meet.
#
#   cmake -DENGINE_DIR=<engine folder> -P EngineLayers.cmake
cmake_minimum_required(VERSION 3.22)

set(forbidden_compiler runtime)
set(forbidden_runtime compiler)
set(forbidden_model compiler runtime)
set(forbidden_top compiler runtime)

# "file|layer" crossings still open. Each is to go; an entry that no longer
# occurs fails the check too, so the list only shrinks.
set(allowed
    "model/Box.h|runtime"            # a box holds its instance records
    "model/Sequence.h|runtime"       # a sequence holds its instance records
)

file(GLOB_RECURSE files RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp")
set(violations "")
set(used "")
foreach(file IN LISTS files)
    if(file MATCHES "^(compiler|model|runtime)/")
        set(layer ${CMAKE_MATCH_1})
    elseif(file STREQUAL "Engine.cpp")
        continue()
    else()
        set(layer top)
    endif()
    file(STRINGS "${ENGINE_DIR}/${file}" lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*\"(compiler|model|runtime)/")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "\"(compiler|model|runtime)/" unused "${line}")
        set(target ${CMAKE_MATCH_1})
        if(target IN_LIST forbidden_${layer})
            if("${file}|${target}" IN_LIST allowed)
                list(APPEND used "${file}|${target}")
            else()
                list(APPEND violations "${file}: ${line}")
            endif()
        endif()
    endforeach()
endforeach()

foreach(entry IN LISTS allowed)
    if(NOT entry IN_LIST used)
        list(APPEND violations "allowed crossing no longer occurs, remove it: ${entry}")
    endif()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes against the engine's layering:\n  ${text}")
endif()
list(REMOVE_DUPLICATES used)
list(LENGTH used open)
message(STATUS "Engine layers kept; ${open} crossings still allowed")
