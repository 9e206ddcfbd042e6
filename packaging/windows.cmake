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

# The application manifest carries the version; windows.rc finds it here.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows.manifest.in
               ${PROJECT_BINARY_DIR}/packaging/windows.manifest @ONLY)
# The resource is compiled again when the manifest changes (a new version): the resource
# compiler's include of it is not seen by the build.
set_source_files_properties(${PROJECT_SOURCE_DIR}/packaging/windows.rc TARGET_DIRECTORY marutebo
                            PROPERTIES
                            INCLUDE_DIRECTORIES ${PROJECT_BINARY_DIR}/packaging
                            OBJECT_DEPENDS ${PROJECT_BINARY_DIR}/packaging/windows.manifest)

# The same bytes from every build of the same source: the linker strips the executable and
# writes no time into it (strip afterwards would write one), the build's folder appears in no
# string, and the zip's entries carry the changelog's date and nothing of the machine
# (packaging/windows_zip.py).
target_link_options(marutebo PRIVATE -Wl,--no-insert-timestamp -s)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(zip_folder marutebo-${PROJECT_VERSION}-win64)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${zip_folder}.zip
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/windows_zip.py
          ${PROJECT_BINARY_DIR}/${zip_folder}.zip ${zip_folder} ${PROJECT_BINARY_DIR}/LICENSE.txt
          ${PROJECT_BINARY_DIR}/README.txt $<TARGET_FILE:marutebo>
  DEPENDS marutebo ${PROJECT_SOURCE_DIR}/packaging/windows_zip.py ${PROJECT_BINARY_DIR}/README.txt
          ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_SOURCE_DIR}/debian/changelog)
add_custom_target(zip ALL DEPENDS ${PROJECT_BINARY_DIR}/${zip_folder}.zip)
