# Checks that a shared library exports exactly the functions its C header declares with the export
# macro: no function of the header missing, nothing else defined.
#   cmake -DNM=<nm> -DLIBRARY=<library> -DHEADER=<header> -DMACRO=<macro> -P CheckExports.cmake

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not list ${LIBRARY}: ${problem}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    list(APPEND exported "${name}")
endforeach()

# A declaration starts its line with the macro and names the function before its first "(".
file(STRINGS ${HEADER} declarations REGEX "^${MACRO} ")
set(declared)
foreach(line IN LISTS declarations)
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)\\(" name "${line}")
    list(APPEND declared "${CMAKE_MATCH_1}")
endforeach()

set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
list(LENGTH declared count)
if(count EQUAL 0)
    message(FATAL_ERROR "no declaration marked ${MACRO} found in ${HEADER}")
endif()
if(extra OR missing)
    string(REPLACE ";" "\n  " extraText "${extra}")
    string(REPLACE ";" "\n  " missingText "${missing}")
    message(FATAL_ERROR "${LIBRARY}\nexports what ${HEADER} does not declare:\n  ${extraText}\n"
                        "does not export what it declares:\n  ${missingText}")
endif()
message(STATUS "${LIBRARY} exports the ${count} functions of ${HEADER} and nothing else")
