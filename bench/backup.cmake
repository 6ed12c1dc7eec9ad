# Backup and restore of a program folder with the bank files, 50 WAV files of 1 MB and the other
# data files: time of each and peak memory, against a folder a tenth of the size.
if(TARGET vyx_backup)
  add_executable(vyx-bench-backup ${CMAKE_CURRENT_LIST_DIR}/backup_bench.cpp)
  target_include_directories(vyx-bench-backup PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx-bench-backup PRIVATE vyx_backup)
endif()
