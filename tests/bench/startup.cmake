# Two programs started the same way, each ending once its main window has
# painted: the program's own start-up, and a minimal Qt Widgets program.
add_executable(startup_shown_korvenix startup_shown_korvenix.cpp)
target_link_libraries(startup_shown_korvenix PRIVATE kvx_app kvx_app_forms Qt6::Widgets)
add_executable(startup_shown_minimal startup_shown_minimal.cpp)
target_link_libraries(startup_shown_minimal PRIVATE Qt6::Widgets)
set_target_properties(startup_shown_korvenix startup_shown_minimal PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The watcher of windows mapped under X talks to the display through xcb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KVX_XCB REQUIRED IMPORTED_TARGET xcb)
kvx_add_benchmark(startup Qt6::Core PkgConfig::KVX_XCB)
target_sources(bench_startup PRIVATE MappedWindowWatch.cpp)
add_dependencies(bench_startup startup_shown_korvenix startup_shown_minimal kvx_data)
target_compile_definitions(bench_startup PRIVATE
  KVX_PROGRAM_DIR="${KVX_PROGRAM_DIR}"
  KVX_BENCH_DIR="${CMAKE_BINARY_DIR}/bench")
