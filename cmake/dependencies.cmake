# What the simulator and the tests need: the targets qv_sqlite and GTest::gmock.

find_package(Threads REQUIRED)

if(NOT WIN32)
  find_package(SQLite3 REQUIRED)
  add_library(qv_sqlite INTERFACE)
  target_link_libraries(qv_sqlite INTERFACE SQLite::SQLite3)
  find_package(GTest REQUIRED)
else()
  # Debian has neither for MinGW, so both are compiled from its source packages.
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch-sqlite
    OUTPUT_VARIABLE sqlite_folder OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  add_library(qv_sqlite STATIC ${sqlite_folder}/sqlite3.c)
  target_include_directories(qv_sqlite SYSTEM PUBLIC ${sqlite_folder})
  target_compile_options(qv_sqlite PRIVATE -w)

  set(google /usr/src/googletest)
  add_library(qv_gmock STATIC
    ${google}/googletest/src/gtest-all.cc ${google}/googlemock/src/gmock-all.cc)
  target_include_directories(qv_gmock SYSTEM
    PUBLIC ${google}/googletest/include ${google}/googlemock/include
    PRIVATE ${google}/googletest ${google}/googlemock)
  target_compile_options(qv_gmock PRIVATE -w)
  add_library(GTest::gmock ALIAS qv_gmock)

  # The simulator's modules and the tests share C++ objects, and so one runtime. Its unwinder is
  # SEH on 64-bit Windows and DWARF-2 on 32-bit.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(unwinder libgcc_s_seh-1.dll)
  else()
    set(unwinder libgcc_s_dw2-1.dll)
  endif()
  foreach(dll libstdc++-6.dll ${unwinder} libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
endif()
