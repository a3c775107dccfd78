# SPDX-License-Identifier: GPL-3.0-or-later
# The layers: a target reaches the headers of the targets it links and no others.
#
# Sources keep writing `#include "engine/synthesis.h"`, but no target has the
# source tree on its include path. Each library instead gets a folder of its
# own in the build tree that holds links to its headers only, for instance
#
#   build/include/orvane_engine/engine/synthesis.h -> <source>/engine/synthesis.h
#
# and passes that folder on to whoever links it. A file that includes a header
# of a layer its target does not link fails to compile ("No such file"), and
# tests/layers checks that this stays so.

# orvane_expose_headers(TARGET)
# Publishes the headers (.h) among TARGET's sources under the target's include
# folder, at the same path they have below the project's root.
function(orvane_expose_headers target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  # Built afresh at every configuration, so a header taken off a list is gone.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(header IN LISTS sources)
    if(NOT header MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY ${source_dir} NORMALIZE)
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(NOT EXISTS ${header} OR relative MATCHES "^\\.\\.")
      message(FATAL_ERROR "${target}: no header ${header} in the source tree")
    endif()
    cmake_path(GET relative PARENT_PATH folder)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# orvane_reach_folders(TARGET FOLDER...)
# For the tests and benchmarks: TARGET alone may include anything below the
# named folders of the project (their own helpers, "tests/files/temp_folder.h").
# Everything else it reaches through the libraries it links.
function(orvane_reach_folders target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
