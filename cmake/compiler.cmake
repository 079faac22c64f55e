# Language, warnings, sanitizers and output folders, alike for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

find_program(CCACHE ccache)
if(CCACHE)
  # With relative paths, every clone of the project shares one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports overlaps inside its own std::string when it optimises.
  add_compile_options(-Wno-restrict)
endif()

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
else()
  add_link_options(-fuse-ld=lld)
endif()

if(QVAPI_SANITIZE)
  add_compile_options(-fsanitize=${QVAPI_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QVAPI_SANITIZE})
endif()
if(QVAPI_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The product must load on a PC that has nothing but Windows. On 32-bit Windows the start-up object
# gives the module's unwind tables to the module's own unwinder, whatever runtime the host has loaded.
# A DLL enters through platform/startup/dll_entry.c, which leaves the runtime's clean-up out when
# the process ends.
function(qv_link_runtime_statically target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/startup/static_unwinder.c)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/startup/dll_entry.c)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_link_options(${target} PRIVATE -Wl,--entry=_QvDllEntry@12)
      else()
        target_link_options(${target} PRIVATE -Wl,--entry=QvDllEntry)
      endif()
    endif()
  endif()
endfunction()
