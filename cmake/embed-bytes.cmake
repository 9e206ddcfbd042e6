# Writes a file's bytes as a C++ array, for a program that carries them with it:
# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DNAME=IDENTIFIER -P embed-bytes.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Made by cmake/embed-bytes.cmake from ${NAME}'s file: do not edit.\n"
                     "#include <cstddef>\n"
                     "extern const unsigned char ${NAME}[] = {${bytes}};\n"
                     "extern const std::size_t ${NAME}_size = sizeof ${NAME};\n")
