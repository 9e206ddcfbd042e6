# The web build with emscripten: emscripten's own toolchain file, found beside the emcc on the
# PATH (Debian's emscripten package and emsdk each keep it in their emscripten folder, which
# emcc is, or links into). It finds Node.js to run the built programs with.
find_program(MARUTEBO_EMCC emcc REQUIRED)
file(REAL_PATH ${MARUTEBO_EMCC} emcc_file)
get_filename_component(emscripten_folder ${emcc_file} DIRECTORY)
include(${emscripten_folder}/cmake/Modules/Platform/Emscripten.cmake)
