# The source folders in the order they may use each other: a folder's files
# may include only headers of its own folder and of the folders before it.
# A logic library includes no forms/ header at all; a forms/ library may use
# its own folder's forms and those of earlier folders. The program's main.cpp
# ties everything together and is exempt. A header of the tree is included
# by its path from src/ in quotes ("link/Kom.h"), or by its bare name from
# its own folder; angle brackets and paths with ".." would slip past the
# check and are refused.
set(KVX_FOLDER_ORDER platform receiver transport monitor link app)

# kvx_check_folder_order(<src-dir>): fails with every include that breaks the
# order. Runs as a script (cmake -DKVX_SRC=<dir> -P KvxFolderOrder.cmake),
# which is how the build and the tests of the check itself call it.
function(kvx_check_folder_order src)
  set(faults "")
  foreach(folder IN LISTS KVX_FOLDER_ORDER)
    list(FIND KVX_FOLDER_ORDER ${folder} own)
    file(GLOB_RECURSE files ${src}/${folder}/*.h ${src}/${folder}/*.cpp)
    foreach(f IN LISTS files)
      file(RELATIVE_PATH rel ${src} ${f})
      if(rel STREQUAL "app/main.cpp")
        continue()
      endif()
      get_filename_component(dir ${f} DIRECTORY)
      string(FIND "${rel}" "/forms/" in_forms)
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS lines)
        string(REGEX MATCH "include[ \t]*([<\"])([^>\"]*)" _ "${line}")
        set(quoted ${CMAKE_MATCH_1})
        set(path ${CMAKE_MATCH_2})
        string(REGEX MATCH "^[^/]*" used "${path}")
        list(FIND KVX_FOLDER_ORDER "${used}" index)
        if(path MATCHES "(^|/)\\.\\.(/|$)")
          list(APPEND faults "${rel} includes ${path}: a path with .. (include by the path from src/)")
          continue()
        elseif(quoted STREQUAL "<")
          if(NOT index EQUAL -1)
            list(APPEND faults "${rel} includes <${path}>: a header of the tree is included in quotes")
          endif()
          continue()
        elseif(index EQUAL -1)
          if(path MATCHES "/" AND EXISTS ${dir}/${path})
            list(APPEND faults "${rel} includes ${path}: a path from its own folder (include by the path from src/)")
          endif()
          continue()
        endif()
        string(LENGTH "${used}/" skip)
        string(SUBSTRING "${path}" ${skip} -1 rest)
        if(index GREATER own)
          list(APPEND faults "${rel} includes ${path}: ${used} comes after ${folder}")
        elseif(in_forms EQUAL -1 AND rest MATCHES "^forms/")
          list(APPEND faults "${rel} includes ${path}: a logic library uses no forms")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the folder order (${KVX_FOLDER_ORDER}):\n  ${text}")
  endif()
endfunction()

# kvx_add_folder_order_check(<src-dir>): the target kvx_folder_order, which
# runs the check whenever a file of the tree changed; every library of
# kvx_add_subsystem waits for it, so any build of the program checks first.
function(kvx_add_folder_order_check src)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${src}/*.h ${src}/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/folder_order.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DKVX_SRC=${src} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Checking the includes against the folder order" VERBATIM)
  add_custom_target(kvx_folder_order ALL DEPENDS ${stamp})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED KVX_SRC)
  kvx_check_folder_order(${KVX_SRC})
endif()
