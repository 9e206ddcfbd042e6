# The Windows download, marutebo-<version>-win64.zip: the game, a README for players and the
# licence, both text files with CR LF line ends as Windows editors expect. The README is
# Japanese and English in UTF-8: a byte-order mark first tells Notepad and the other editors
# that would take it for the ANSI code page.
function(write_with_crlf input output prefix)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${prefix}${text}")
endfunction()
string(ASCII 239 187 191 utf8_byte_order_mark)
write_with_crlf(${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt
                "${utf8_byte_order_mark}")
write_with_crlf(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt "")

install(TARGETS marutebo RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME marutebo)
set(CPACK_PACKAGE_FILE_NAME marutebo-${PROJECT_VERSION}-win64)
include(CPack)
