# The browser build (emscripten), included by the top CMakeLists.txt in
# place of the desktop's packages; `make web` configures it (docs/web.md).
#
#   CLAMBER_WEB_PREFIX     the libraries built by tools/web/build-libs.sh
#   CLAMBER_WEB_GENERATED  the generated content of a desktop build
#                          (sounds, guide video): build/generated
#
# Output in the build folder: index.html (the page), clamber.js,
# clamber.wasm and clamber.data (the packed content).

set(CLAMBER_WEB_PREFIX "$ENV{HOME}/.cache/clamber-web/prefix" CACHE PATH "web libraries")
set(CLAMBER_WEB_GENERATED "${CMAKE_SOURCE_DIR}/build/generated" CACHE PATH "generated content")

# A file X_web.cpp replaces its neighbour X.cpp; the FFmpeg codec has a
# browser version of its own (the page's video element plays clips).
foreach(src ${ENGINE_SOURCES})
  if(src MATCHES "_web\\.cpp$")
    string(REGEX REPLACE "_web\\.cpp$" ".cpp" desktop ${src})
    list(REMOVE_ITEM ENGINE_SOURCES ${desktop})
  endif()
endforeach()

# The engine and the game are linked whole (self-registering parts);
# CMake knows the way for wasm-ld only when told.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Exceptions carry content errors. Routines are coroutines on
# <experimental/coroutine> here, which clang 14 calls deprecated.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

add_library(clamber_deps INTERFACE)
target_include_directories(clamber_deps INTERFACE src)
target_include_directories(clamber_deps SYSTEM INTERFACE
  ${CLAMBER_WEB_PREFIX}/include ${CLAMBER_WEB_PREFIX}/include/SDL2)
# By path: -lSDL2_mixer and friends would select emscripten's downloading ports.
target_link_libraries(clamber_deps INTERFACE
  ${CLAMBER_WEB_PREFIX}/lib/libSDL2_mixer.a
  ${CLAMBER_WEB_PREFIX}/lib/libSDL2_image.a
  ${CLAMBER_WEB_PREFIX}/lib/libSDL2_ttf.a
  ${CLAMBER_WEB_PREFIX}/lib/libfreetype.a
  ${CLAMBER_WEB_PREFIX}/lib/libSDL2.a
  ${CLAMBER_WEB_PREFIX}/lib/libbox2d.a
  ${CLAMBER_WEB_PREFIX}/lib/libsqlite3.a)
# nlohmann-json is header-only: Debian's headers serve as they are, but
# without the rest of /usr/include, which is the build machine's.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/json-include)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/json-include/nlohmann SYMBOLIC)
target_include_directories(clamber_deps SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/json-include)
# Content is packed at these paths of the page's file system.
target_compile_definitions(clamber_deps INTERFACE
  CLAMBER_DEFAULT_CONTENT="/content" CLAMBER_GENERATED_CONTENT="/generated")

set(CLAMBER_WEB_DIR ${CMAKE_SOURCE_DIR}/tools/web)

# Music and sounds go out as Ogg Vorbis under their own content paths
# (clips are told apart by their bytes, not their names): a tenth of the
# download.
set(WEB_AUDIO ${CMAKE_BINARY_DIR}/generated/audio)
set(WEB_AUDIO_STAMP ${CMAKE_BINARY_DIR}/audio.encoded)
add_custom_command(
  OUTPUT ${WEB_AUDIO_STAMP}
  COMMAND sh ${CLAMBER_WEB_DIR}/encode-audio.sh ${CLAMBER_WEB_GENERATED}/audio ${WEB_AUDIO}
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_AUDIO_STAMP}
  DEPENDS ${CLAMBER_WEB_GENERATED}/audio/.generated ${CLAMBER_WEB_DIR}/encode-audio.sh
  COMMENT "Encoding the sounds for the web"
  VERBATIM)

function(clamber_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set(video ${CLAMBER_WEB_GENERATED}/video/GuideVideo.mp4)
  # JavaScript helpers that SDL's audio and the video playback call; in a
  # file, since their names begin with a dollar that no shell should see.
  set(funcs ${CMAKE_BINARY_DIR}/library-funcs.json)
  file(WRITE ${funcs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0
    -lidbfs.js
    "SHELL:-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"IDBFS\",\"ENV\",\"UTF8ToString\"]"
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${funcs}"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${WEB_AUDIO}@/generated/audio"
    "SHELL:--preload-file ${video}@/generated/video/GuideVideo.mp4")
  add_custom_target(web_audio DEPENDS ${WEB_AUDIO_STAMP})
  add_dependencies(${target} web_audio)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files} ${video} ${WEB_AUDIO_STAMP})
  # The page and its script.
  foreach(f index.html clamber-page.js)
    configure_file(${CLAMBER_WEB_DIR}/page/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
  endforeach()
endfunction()

# Nearly every file includes the JSON header; parsing it once per target
# instead of once per file halves the web build's compile time.
target_precompile_headers(clamber_deps INTERFACE <nlohmann/json.hpp> <string> <vector> <memory> <functional>)
