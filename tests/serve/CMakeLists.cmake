# tests/serve talks to a panelhost serve process over HTTP and WebSocket.
if(TARGET test_serve)
  find_package(Boost 1.74 REQUIRED CONFIG)
  find_package(Threads REQUIRED)
  target_link_libraries(test_serve PRIVATE Boost::headers Threads::Threads)
endif()
