# The shapes every library of the project shares.

# bedwise_library(<name> [PIC] SOURCES <files...> [PUBLIC <libs...>] [PRIVATE <libs...>])
# The static library bedwise_<name>, known to its users as bedwise::<name>: the project root on its
# public include path (headers are included as "folder/File.h"), the project's warnings on.
function(bedwise_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PIC" "" "SOURCES;PUBLIC;PRIVATE")
  set(target bedwise_${name})
  add_library(${target} STATIC ${arg_SOURCES})
  add_library(bedwise::${name} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  if(arg_PIC)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  bedwise_warnings(${target})
endfunction()

# bedwise_screen(<name> SOURCES <files...> [PUBLIC <libs...>])
# A screen's library, bedwise::screen_<name>: a bedwise_library on the platform layer, the record and
# Qt Widgets, whose generated Ui:: headers are public so that the shell and the tests reach the same
# widgets the controller does.
function(bedwise_screen name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC")
  bedwise_library(screen_${name} SOURCES ${arg_SOURCES}
    PUBLIC bedwise::platform bedwise::record bedwise::store bedwise::time Qt6::Widgets ${arg_PUBLIC})
  target_include_directories(bedwise_screen_${name} PUBLIC
    ${CMAKE_CURRENT_BINARY_DIR}/bedwise_screen_${name}_autogen/include)
endfunction()
