# vyx_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>]
#              [PARTS <suffix> <gtest filter> ...])
# One test executable per unit; it runs offscreen, with the built program folder known
# to the tests as VYX_BIN_DIR so they can copy it into a temporary folder.
# PARTS runs the one executable as several CTest entries, <name>_<suffix> each with its own
# --gtest_filter and the whole TIMEOUT, and <name>_rest with every test no part names: the parts
# run side by side, each with room on a busy two-core machine, and a test added later still runs.
# Every test gets a D-Bus session bus of its own (dbus-run-session): a test that claims the
# program's bus names never meets another test's program there, whatever runs at the same time.
# A test's own files are named test_*.cpp; its other sources (the entry main.cpp of a folder, a pty
# pair, the real-input helpers) serve several test programs and are compiled once, in an object
# library each, instead of once per program.
find_program(VYX_DBUS_RUN_SESSION dbus-run-session)
# What every test's command starts with: a D-Bus session bus of its own, when the tool is there.
set(VYX_OWN_BUS "")
if(VYX_DBUS_RUN_SESSION)
  set(VYX_OWN_BUS ${VYX_DBUS_RUN_SESSION} --)
endif()
# Sets <out> to true when one of the files, or the header of the same name beside it, declares a
# Qt meta-object or includes a .moc file (what AUTOMOC would act on).
function(vyx_holds_meta_objects out)
  set(found_any FALSE)
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(header_base ${abs} NAME_WLE)
    get_filename_component(dir ${abs} DIRECTORY)
    foreach(candidate ${abs} ${dir}/${header_base}.h)
      if(EXISTS ${candidate})
        file(STRINGS ${candidate} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
        if(found)
          set(found_any TRUE)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} ${found_any} PARENT_SCOPE)
endfunction()
function(vyx_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;PARTS" ${ARGN})
  set(own_sources "")
  set(shared_objects "")
  foreach(src ${T_SOURCES})
    get_filename_component(file ${src} NAME)
    if(file MATCHES "\\.cpp$" AND NOT file MATCHES "^test_")
      get_filename_component(abs ${src} ABSOLUTE)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      string(MAKE_C_IDENTIFIER "vyx_testobj_${rel}" objlib)
      if(NOT TARGET ${objlib})
        add_library(${objlib} OBJECT ${abs})
        target_include_directories(${objlib} PRIVATE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${objlib} PRIVATE vyx_testsupport GTest::gtest GTest::gmock Qt6::Widgets)
        # No Qt meta-objects in it or in its header: no moc step for it.
        vyx_holds_meta_objects(mocable ${abs})
        if(NOT mocable)
          set_target_properties(${objlib} PROPERTIES AUTOMOC OFF)
        endif()
      endif()
      list(APPEND shared_objects ${objlib})
    else()
      list(APPEND own_sources ${src})
    endif()
  endforeach()
  add_executable(${name} ${own_sources})
  # A test program whose own files hold no Qt meta-objects needs no moc step (one generator run
  # and one more compile each).
  vyx_holds_meta_objects(mocable ${own_sources})
  if(NOT mocable)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  target_link_libraries(${name} PRIVATE ${shared_objects})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_link_libraries(${name} PRIVATE ${T_LIBS} vyx_testsupport GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(entries "")
  if(T_PARTS)
    list(LENGTH T_PARTS count)
    math(EXPR odd "${count} % 2")
    if(odd)
      message(FATAL_ERROR "vyx_add_test(${name}): PARTS takes pairs of a suffix and a filter")
    endif()
    set(named "")
    while(T_PARTS)
      list(POP_FRONT T_PARTS suffix filter)
      add_test(NAME ${name}_${suffix} COMMAND ${VYX_OWN_BUS} $<TARGET_FILE:${name}> --gtest_filter=${filter})
      list(APPEND entries ${name}_${suffix})
      list(APPEND named ${filter})
    endwhile()
    list(JOIN named ":" excluded)
    add_test(NAME ${name}_rest COMMAND ${VYX_OWN_BUS} $<TARGET_FILE:${name}> --gtest_filter=-${excluded})
    list(APPEND entries ${name}_rest)
  else()
    add_test(NAME ${name} COMMAND ${VYX_OWN_BUS} $<TARGET_FILE:${name}>)
    set(entries ${name})
  endif()
  # COST: before CTest has timed a run of its own, the tests given the longest time start first,
  # so that the longest ones do not start last and run alone at the end.
  set_tests_properties(${entries} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;VYX_BIN_DIR=${VYX_BIN_DIR}")
  if(T_LABELS)
    set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vyx_program_file(<target> <source> <dest-relative-to-bin>): copy a data file into the program folder.
function(vyx_program_file target src dest)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${VYX_BIN_DIR}/${dest})
endfunction()

# vyx_rig_driver(<target> <file name> SOURCES ... LIBS ...): a rig driver library in Drivers/
# with the program's own file name (for example VyxDummy.dll).
function(vyx_rig_driver target filename)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${D_SOURCES})
  target_link_libraries(${target} PRIVATE ${D_LIBS})
  get_filename_component(base ${filename} NAME_WE)
  get_filename_component(ext ${filename} EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
    LIBRARY_OUTPUT_DIRECTORY ${VYX_DRIVERS_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Sets <out> to the targets of <dir> and of the folders under it.
function(vyx_folder_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vyx_folder_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
