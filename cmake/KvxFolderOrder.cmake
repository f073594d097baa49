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

# kvx_check_opened_files(<depfile> <base> <src-dir> <folder> <forms>): fails with every file of the tree
# that the compiler opened for one translation unit of <folder> (of its forms/ library when <forms> is 1)
# against the order. <depfile> is the compiler's dependency output (-MF), which names each file as the
# compiler found it, whatever the spelling of its include; relative names are taken from <base>.
function(kvx_check_opened_files depfile base src folder forms)
  list(FIND KVX_FOLDER_ORDER ${folder} own)
  cmake_path(SET src NORMALIZE "${src}/")
  file(READ ${depfile} deps)
  string(REPLACE "\\\n" " " deps "${deps}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" deps "${deps}")
  set(unit "")
  set(faults "")
  foreach(dep IN LISTS deps)
    # The rule's target ("object.o:") comes first; the unit's own file follows.
    if(dep STREQUAL "" OR dep MATCHES ":$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH dep BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE path)
    string(FIND "${path}" "${src}" at)
    set(rel "${path}")
    if(at EQUAL 0)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${src}" OUTPUT_VARIABLE rel)
    endif()
    if(unit STREQUAL "")
      set(unit "${rel}")
      continue()
    endif()
    if(NOT at EQUAL 0)
      continue()
    endif()
    string(REGEX MATCH "^[^/]*" used "${rel}")
    list(FIND KVX_FOLDER_ORDER "${used}" index)
    if(index EQUAL -1)
      continue()
    elseif(index GREATER own)
      list(APPEND faults "${unit} opens ${rel}: ${used} comes after ${folder}")
    elseif(NOT forms AND rel MATCHES "^[^/]+/forms/")
      list(APPEND faults "${unit} opens ${rel}: a logic library uses no forms")
    endif()
  endforeach()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Files opened against the folder order (${KVX_FOLDER_ORDER}):\n  ${text}")
  endif()
endfunction()

# kvx_check_compiled_includes(<target> <folder> <forms>): every compile of <target> is followed by
# kvx_check_opened_files on its dependency output (cmake/KvxCheckedCompile.sh, in front of any
# launcher the target had, such as ccache).
function(kvx_check_compiled_includes target folder forms)
  set(checked sh ${KVX_FOLDER_ORDER_DIR}/KvxCheckedCompile.sh ${CMAKE_COMMAND}
      ${KVX_FOLDER_ORDER_DIR}/KvxFolderOrder.cmake ${CMAKE_SOURCE_DIR}/src ${folder} ${forms})
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher)
    list(APPEND checked ${launcher})
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${checked}")
endfunction()
set(KVX_FOLDER_ORDER_DIR ${CMAKE_CURRENT_LIST_DIR})

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED KVX_DEPFILE)
  kvx_check_opened_files(${KVX_DEPFILE} ${KVX_BASE} ${KVX_SRC} ${KVX_FOLDER} ${KVX_FORMS})
elseif(CMAKE_SCRIPT_MODE_FILE AND DEFINED KVX_SRC)
  kvx_check_folder_order(${KVX_SRC})
endif()
