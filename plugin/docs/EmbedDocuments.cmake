# Writes OUTPUT, a C++ source that holds the lesson and preset scripts and the
# logo as byte arrays. Run as: cmake -DOUTPUT=... -DSOURCE_DIR=... -P EmbedDocuments.cmake

function(bytes_of file terminate result)
    file(READ "${file}" hex HEX)
    if(terminate)
        string(APPEND hex "00")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n    " hex "${hex}")
    set(${result} "${hex}" PARENT_SCOPE)
endfunction()

# Appends one array per script of SOURCE_DIR/<kind>s to arrays_var, and the
# table of them (<kind>Texts, <kind>TextCount) to tables_var.
function(embed_scripts kind arrays_var tables_var)
    file(GLOB files "${SOURCE_DIR}/${kind}s/*.bmb")
    list(SORT files)
    set(arrays "${${arrays_var}}")
    set(entries "")
    set(index 0)
    foreach(file IN LISTS files)
        bytes_of("${file}" TRUE bytes)
        get_filename_component(name "${file}" NAME)
        string(APPEND arrays "// ${kind}s/${name}\nconst char ${kind}${index}[] = {\n    ${bytes}\n};\n")
        string(APPEND entries "${kind}${index}, ")
        math(EXPR index "${index} + 1")
    endforeach()
    set(${arrays_var} "${arrays}" PARENT_SCOPE)
    set(${tables_var} "${${tables_var}}const char* const ${kind}Texts[] = {${entries}};
const std::size_t ${kind}TextCount = ${index};
" PARENT_SCOPE)
endfunction()

set(arrays "")
set(tables "")
embed_scripts(lesson arrays tables)
embed_scripts(preset arrays tables)
bytes_of("${SOURCE_DIR}/logo.png" FALSE logo)
file(SIZE "${SOURCE_DIR}/logo.png" logoSize)

file(WRITE "${OUTPUT}.tmp" "// Generated from plugin/docs by EmbedDocuments.cmake; do not edit.
#include \"DocumentTexts.h\"
#include \"Logo.h\"

namespace
{
${arrays}} // namespace

${tables}
const unsigned char logoPng[] = {
    ${logo}
};
const std::size_t logoPngSize = ${logoSize};
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
