# The browser build (emcmake, see scripts/web.sh): the engine, the game and
# the web host only. The libraries the engine needs are compiled from the
# Debian source packages that scripts/web.sh unpacks into LUMORA_WEB_DEPS
# (zlib, libpng, tinyxml2, simdjson);
# the content pack comes from a native build (LUMORA_WEB_CONTENT).
set(LUMORA_WEB_DEPS "" CACHE PATH "Unpacked sources of zlib, libpng, tinyxml2 and simdjson")
set(LUMORA_WEB_CONTENT "" CACHE PATH "The content pack made by the native build")
if(NOT IS_DIRECTORY "${LUMORA_WEB_DEPS}" OR NOT IS_DIRECTORY "${LUMORA_WEB_CONTENT}")
  message(FATAL_ERROR "the web build needs -DLUMORA_WEB_DEPS and -DLUMORA_WEB_CONTENT (run scripts/web.sh)")
endif()

set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# WebAssembly with SIMD; the engine's SSE2 paths compile to it.
set(LUMORA_WEB_SIMD -msimd128 -msse2)
add_compile_options(${LUMORA_WEB_SIMD})

file(GLOB LUMORA_WEB_ZLIB_DIR LIST_DIRECTORIES true ${LUMORA_WEB_DEPS}/zlib-*)
file(GLOB LUMORA_WEB_PNG_DIR LIST_DIRECTORIES true ${LUMORA_WEB_DEPS}/libpng1.6-*)
file(GLOB LUMORA_WEB_XML_DIR LIST_DIRECTORIES true ${LUMORA_WEB_DEPS}/tinyxml2-*)
file(GLOB LUMORA_WEB_SIMDJSON_DIR LIST_DIRECTORIES true ${LUMORA_WEB_DEPS}/simdjson-*)

set(zlib_names adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_names PREPEND ${LUMORA_WEB_ZLIB_DIR}/ OUTPUT_VARIABLE zlib_sources)
list(TRANSFORM zlib_sources APPEND .c)
add_library(web_zlib STATIC ${zlib_sources})
target_include_directories(web_zlib SYSTEM PUBLIC ${LUMORA_WEB_ZLIB_DIR})
target_compile_options(web_zlib PRIVATE -w)

set(png_names png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
    pngwtran pngwutil)
list(TRANSFORM png_names PREPEND ${LUMORA_WEB_PNG_DIR}/ OUTPUT_VARIABLE png_sources)
list(TRANSFORM png_sources APPEND .c)
set(png_config ${CMAKE_BINARY_DIR}/web-deps/include)
configure_file(${LUMORA_WEB_PNG_DIR}/scripts/pnglibconf.h.prebuilt ${png_config}/pnglibconf.h COPYONLY)
add_library(web_png STATIC ${png_sources})
target_include_directories(web_png SYSTEM PUBLIC ${LUMORA_WEB_PNG_DIR} ${png_config})
target_compile_options(web_png PRIVATE -w)
target_link_libraries(web_png PUBLIC web_zlib)
add_library(PNG::PNG ALIAS web_png)

add_library(tinyxml2 STATIC ${LUMORA_WEB_XML_DIR}/tinyxml2.cpp)
target_include_directories(tinyxml2 SYSTEM PUBLIC ${LUMORA_WEB_XML_DIR})
target_compile_options(tinyxml2 PRIVATE -w)

set(simdjson_dir ${LUMORA_WEB_SIMDJSON_DIR}/singleheader)
add_library(web_simdjson STATIC ${simdjson_dir}/simdjson.cpp)
target_include_directories(web_simdjson SYSTEM PUBLIC ${simdjson_dir})
target_compile_options(web_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS web_simdjson)

# One thread in the page: no SharedArrayBuffer is assumed.
add_library(Threads::Threads INTERFACE IMPORTED)

add_subdirectory(engine)
add_subdirectory(game)
add_subdirectory(hosts/web)
