# The library is built room by room: one object library per subsystem folder, each compiled against
# only what it may use, so that a wrong-way include fails to compile.
#
# A room R sees, on its include path:
#   - public headers: include/zetmatrix/export.h and the include/zetmatrix/<folder>/ of its own
#     PUBLIC folders and of every room below it (staged as links under build/rooms/R/public/);
#   - private headers: all of src/R/ ("R/..."), and of each room below it only src/<room>/internal/
#     ("<room>/internal/...") when that room has one (staged under build/rooms/R/private/).
# The rooms below are the DEPENDS of R and theirs, transitively.
#
# Unless the build is instrumented (sanitizers, fuzzing), each room also links into a small shared
# library of itself and the rooms below it with --no-undefined: a room that calls into a room above
# it, or into one it did not declare, fails to link (target zet_seam_<room>).

set(ZET_ROOMS "" CACHE INTERNAL "rooms in build order")

function(_zet_stage_link link target)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# zet_add_room(NAME [SOURCES ...] [DEPENDS rooms...] [PUBLIC folders...])
# SOURCES default to every .cpp under src/NAME/.
function(zet_add_room name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PUBLIC" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  endif()

  # Everything below this room, transitively.
  set(below "")
  foreach(dep ${ARG_DEPENDS})
    if(NOT dep IN_LIST ZET_ROOMS)
      message(FATAL_ERROR "room ${name} depends on ${dep}, which is not (yet) a room")
    endif()
    get_property(dep_below GLOBAL PROPERTY ZET_ROOM_BELOW_${dep})
    list(APPEND below ${dep} ${dep_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_property(GLOBAL PROPERTY ZET_ROOM_BELOW_${name} "${below}")

  set(public_folders ${ARG_PUBLIC})
  foreach(dep ${below})
    get_property(dep_public GLOBAL PROPERTY ZET_ROOM_PUBLIC_${dep})
    list(APPEND public_folders ${dep_public})
  endforeach()
  list(REMOVE_DUPLICATES public_folders)
  set_property(GLOBAL PROPERTY ZET_ROOM_PUBLIC_${name} "${ARG_PUBLIC}")

  set(stage ${CMAKE_BINARY_DIR}/rooms/${name})
  file(REMOVE_RECURSE ${stage})
  _zet_stage_link(${stage}/public/zetmatrix/export.h ${PROJECT_SOURCE_DIR}/include/zetmatrix/export.h)
  foreach(folder ${public_folders})
    _zet_stage_link(${stage}/public/zetmatrix/${folder} ${PROJECT_SOURCE_DIR}/include/zetmatrix/${folder})
  endforeach()
  file(MAKE_DIRECTORY ${stage}/private)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${name})
    _zet_stage_link(${stage}/private/${name} ${PROJECT_SOURCE_DIR}/src/${name})
  endif()
  foreach(dep ${below})
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${dep}/internal)
      _zet_stage_link(${stage}/private/${dep}/internal ${PROJECT_SOURCE_DIR}/src/${dep}/internal)
    endif()
  endforeach()

  set(target zet_room_${name})
  add_library(${target} OBJECT ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${stage}/public ${stage}/private)
  target_compile_definitions(${target} PRIVATE ZET_BUILDING_LIBRARY)
  # No host replaces the library's own functions, so its calls into itself need not stay open to
  # interposition: the compiler may call them directly and inline them.
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  zet_warnings(${target})

  if(ZET_CHECK_SEAMS)
    set(objects $<TARGET_OBJECTS:${target}>)
    foreach(dep ${below})
      list(APPEND objects $<TARGET_OBJECTS:zet_room_${dep}>)
    endforeach()
    add_library(zet_seam_${name} SHARED ${objects})
    target_link_libraries(zet_seam_${name} PRIVATE Threads::Threads)
    target_link_options(zet_seam_${name} PRIVATE -Wl,--no-undefined)
  endif()

  set(ZET_ROOMS ${ZET_ROOMS} ${name} CACHE INTERNAL "rooms in build order")
endfunction()

# The object files of every room, for the libraries built from all of them.
function(zet_all_room_objects out)
  set(objects "")
  foreach(room ${ZET_ROOMS})
    list(APPEND objects $<TARGET_OBJECTS:zet_room_${room}>)
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
