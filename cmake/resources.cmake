# qv_add_resource_file(<target> <file name> <type> <id> <path> [<id> <path>]...)
#
# Builds a module that holds only the given files, as numbered resources of one type, for
# LoadLibraryW and FindResourceW. On Linux each resource is an exported record, which
# platform/posix/modules.cpp looks up by name.
function(qv_add_resource_file target file_name type)
  set(text "")
  set(paths)
  set(entries ${ARGN})
  while(entries)
    list(POP_FRONT entries id path)
    cmake_path(ABSOLUTE_PATH path)
    list(APPEND paths ${path})
    if(WIN32)
      string(APPEND text "${id} ${type} \"${path}\"\n")
    else()
      file(SIZE ${path} size)
      file(READ ${path} bytes HEX)
      string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
      string(TOLOWER qv_resource_${type}_${id} symbol)
      string(APPEND text
             "static const unsigned char data_${id}[] = {${bytes}0};\n"
             "const struct { unsigned size; const unsigned char* data; }\n"
             "    ${symbol} = {${size}, data_${id}};\n")
    endif()
  endwhile()

  if(WIN32)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${paths}")
  else()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.c)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${paths})
  endif()
  file(CONFIGURE OUTPUT ${source} CONTENT "${text}" @ONLY)

  add_library(${target} MODULE ${source})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file_name} PREFIX "" SUFFIX ""
                                             LINKER_LANGUAGE C)
  if(WIN32)
    target_link_options(${target} PRIVATE -nostdlib -Wl,--entry=0)
  endif()
endfunction()
