option(TAVRIX_TESTS "Build the tests" ON)
option(TAVRIX_BENCH "Build the benchmarks" OFF)
option(TAVRIX_FUZZ "Build only the core and the libFuzzer targets (needs clang)" OFF)
set(TAVRIX_SANITIZERS "" CACHE STRING "Semicolon list of sanitizers for every target, e.g. address;undefined or thread")

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wpedantic)
endif()

if(TAVRIX_SANITIZERS)
  list(JOIN TAVRIX_SANITIZERS "," _tavrix_san)
  add_compile_options(-fsanitize=${_tavrix_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_tavrix_san})
endif()

if(TAVRIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
