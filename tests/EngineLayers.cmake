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

file(GLOB_RECURSE files RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp")
set(violations "")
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
            list(APPEND violations "${file}: ${line}")
        endif()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes against the engine's layering:\n  ${text}")
endif()
message(STATUS "Engine layers kept")
