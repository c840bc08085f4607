# WebAssembly build with Debian's emscripten (3.1.6); programs run under node.
# Included from CMakeLists.txt before any find_package when EMSCRIPTEN is set.
#
# What this toolchain needs, and why:
# - Header-only host libraries (nlohmann-json, glm, stb) are found through a
#   small staged prefix under the build folder that holds only their headers
#   and CMake configs; putting /usr/include itself on the path would pull the
#   host C library in ahead of emscripten's.
# - The prebuilt library cache is frozen: only variants already in it link
#   (C++ exceptions via JavaScript, yes; -fwasm-exceptions, threads and ports, no).
# - Programs that run under node (tests, the headless game) get the real file
#   system (NODERAWFS), the caller's environment, synchronous start-up (node 20
#   rejects the asynchronous fetch of the .wasm file) and main's exit status.

# --- host header-only packages -------------------------------------------------
set(PADDOCK_HOST_ROOT "${CMAKE_BINARY_DIR}/host-headers")
foreach(pkg glm nlohmann_json)
  if(EXISTS /usr/share/cmake/${pkg})
    file(COPY /usr/share/cmake/${pkg} DESTINATION "${PADDOCK_HOST_ROOT}/usr/share/cmake")
  endif()
endforeach()
file(MAKE_DIRECTORY "${PADDOCK_HOST_ROOT}/usr/include")
foreach(dir glm nlohmann stb)
  if(EXISTS /usr/include/${dir} AND NOT EXISTS "${PADDOCK_HOST_ROOT}/usr/include/${dir}")
    file(CREATE_LINK /usr/include/${dir} "${PADDOCK_HOST_ROOT}/usr/include/${dir}" SYMBOLIC)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH "${PADDOCK_HOST_ROOT}")

# --- every translation unit ----------------------------------------------------
# Exceptions are on everywhere (JSON parsing throws; GoogleTest catches).
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# clang 14's libc++ has coroutines only as <experimental/coroutine>, and clang
# warns that the std::experimental traits are going away; the warning is
# expected here, not a fault in our code.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
# EM_ASM and EM_JS bodies name their arguments $0, $1...: a dollar in an
# identifier is how they are written, not a slip.
add_compile_options(-Wno-dollar-in-identifier-extension)

# --- programs run under node ---------------------------------------------------
# Linked in front of each node program: getenv reads emscripten's ENV, which
# starts with placeholders; this copies the caller's environment into it.
set(PADDOCK_NODE_PRE_JS "${CMAKE_BINARY_DIR}/node_env.pre.js")
file(WRITE "${PADDOCK_NODE_PRE_JS}" [=[
if (typeof process === 'object' && process.env) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    if (typeof ENV === 'object') Object.assign(ENV, process.env);
  });
}
]=])
set(PADDOCK_NODE_LINK_OPTIONS
  -sENVIRONMENT=node
  -sNODERAWFS=1
  -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0
  "SHELL:--pre-js ${PADDOCK_NODE_PRE_JS}")

# Gives one executable the node options above.
function(paddock_node_program target)
  target_link_options(${target} PRIVATE ${PADDOCK_NODE_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${PADDOCK_NODE_PRE_JS}")
endfunction()

# At the end of the top-level CMakeLists.txt every executable defined there
# becomes a node program, except one that sets PADDOCK_BROWSER (a page for the
# browser, which has no file system or environment to borrow).
function(paddock_node_programs_all)
  get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(browser ${t} PADDOCK_BROWSER)
    if(type STREQUAL "EXECUTABLE" AND NOT browser)
      paddock_node_program(${t})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL paddock_node_programs_all)
