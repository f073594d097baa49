# The source folders in the order they may use each other: a folder's files
# may include only headers of its own folder and of the folders before it.
# A logic library includes no forms/ header at all; a forms/ library may use
# its own folder's forms and those of earlier folders. The program's main.cpp
# ties everything together and is exempt.
set(KVX_FOLDER_ORDER platform receiver transport monitor link app)

# kvx_check_folder_order(<src-dir>): fails with every include that breaks the
# order. Also runs as a script (cmake -DKVX_SRC=<dir> -P KvxFolderOrder.cmake),
# which is how the test of the check itself calls it.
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
      string(FIND "${rel}" "/forms/" in_forms)
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
      foreach(line IN LISTS lines)
        string(REGEX MATCH "\"([a-z]+)/([^\"]*)\"" _ "${line}")
        set(used ${CMAKE_MATCH_1})
        set(rest ${CMAKE_MATCH_2})
        list(FIND KVX_FOLDER_ORDER ${used} index)
        if(index EQUAL -1)
          continue()
        endif()
        if(index GREATER own)
          list(APPEND faults "${rel} includes ${used}/${rest}: ${used} comes after ${folder}")
        elseif(in_forms EQUAL -1 AND rest MATCHES "^forms/")
          list(APPEND faults "${rel} includes ${used}/${rest}: a logic library uses no forms")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the folder order (${KVX_FOLDER_ORDER}):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED KVX_SRC)
  kvx_check_folder_order(${KVX_SRC})
endif()
