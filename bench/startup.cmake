# Start-up benchmark: bedwise against a bare Qt Widgets window (bench/startup.sh runs them).
if(BEDWISE_BUILD_GUI)
  # With the start-up trace's report of the first frame, so both programs print it alike.
  add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp ${PROJECT_SOURCE_DIR}/app/start/StartupTrace.cpp)
  target_include_directories(bare_window PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bare_window PRIVATE Qt6::Widgets)
  bedwise_warnings(bare_window)

  add_executable(bedwise-startup-seed ${CMAKE_CURRENT_LIST_DIR}/startup_seed.cpp)
  target_link_libraries(bedwise-startup-seed PRIVATE bedwise::app)
  bedwise_warnings(bedwise-startup-seed)

  add_test(NAME startup_bench
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/startup.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(startup_bench PROPERTIES LABELS bench ENVIRONMENT "RUNS=5")
endif()
