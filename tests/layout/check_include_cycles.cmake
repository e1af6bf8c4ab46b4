# Fails when the folders under SOURCE_DIR include each other in a cycle.
#
# cmake -DSOURCE_DIR=<dir> [-DINCLUDE_PREFIX=<prefix>/] -P check_include_cycles.cmake
#
# Each folder directly under SOURCE_DIR is a node; a line
# `#include "<prefix><other folder>/<file>"` in any of its files (headers and
# sources, at any depth) is an edge to that folder. The prefix is for trees
# named from a root above them (readers/ is included as "readers/<lib>/…").
# Includes of files outside those
# folders (public headers, system headers) are not edges. Every cycle found is
# printed with the files that make each of its steps.
cmake_minimum_required(VERSION 3.25)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is not a folder: '${SOURCE_DIR}'")
endif()

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
list(SORT folders)

foreach(folder IN LISTS folders)
  set(edges_${folder} "")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
       "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.inl")
  list(SORT files)
  foreach(path IN LISTS files)
    file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${INCLUDE_PREFIX}[^\"/]+/")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"${INCLUDE_PREFIX}([^\"/]+)/.*$" "\\1" target "${line}")
      if(target STREQUAL folder OR NOT target IN_LIST folders)
        continue()
      endif()
      if(NOT target IN_LIST edges_${folder})
        list(APPEND edges_${folder} "${target}")
        set(why_${folder}_${target} "${shown}")
      endif()
    endforeach()
  endforeach()
endforeach()

# A breadth-first walk from each folder; reaching the start again is a cycle,
# read back through the parents the walk recorded.
# Puts the folders `node` includes that the walk from `start` has not reached
# yet at the end of the queue, with `node` as their parent.
macro(enqueue_edges node)
  foreach(next IN LISTS edges_${node})
    if(NOT DEFINED parent_${start}_${next})
      set(parent_${start}_${next} "${node}")
      list(APPEND queue "${next}")
    endif()
  endforeach()
endmacro()

set(cycles "")
foreach(start IN LISTS folders)
  set(queue "")
  enqueue_edges("${start}")
  while(queue)
    list(POP_FRONT queue node)
    if(node STREQUAL start)
      set(path "${start}")
      set(step "${parent_${start}_${start}}")
      while(NOT step STREQUAL start)
        list(PREPEND path "${step}")
        set(step "${parent_${start}_${step}}")
      endwhile()
      list(PREPEND path "${start}")
      # One report per cycle, whichever of its folders the walk began at.
      set(members "${path}")
      list(REMOVE_DUPLICATES members)
      list(SORT members)
      string(JOIN "," key ${members})
      if(NOT key IN_LIST cycle_keys)
        list(APPEND cycle_keys "${key}")
        string(JOIN " -> " chain ${path})
        set(detail "")
        list(LENGTH path count)
        math(EXPR last "${count} - 2")
        foreach(i RANGE 0 ${last})
          math(EXPR j "${i} + 1")
          list(GET path ${i} from)
          list(GET path ${j} to)
          string(APPEND detail "\n    ${from} -> ${to}: ${why_${from}_${to}}")
        endforeach()
        list(APPEND cycles "include cycle: ${chain}${detail}")
      endif()
      break()
    endif()
    enqueue_edges("${node}")
  endwhile()
endforeach()

if(cycles)
  string(JOIN "\n" text ${cycles})
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH folders count)
message(STATUS "no include cycles between the ${count} folders of ${SOURCE_DIR}")
