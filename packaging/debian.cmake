# Installation, laid out as Debian lays out a game, and a Debian package of it.
function(gzip_file output input)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9n -c ${input} > ${output} DEPENDS ${input})
endfunction()
set(doc_build ${PROJECT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${doc_build}/en ${doc_build}/ja)
gzip_file(${doc_build}/en/marutebo.6.gz ${PROJECT_SOURCE_DIR}/doc/marutebo.6)
gzip_file(${doc_build}/ja/marutebo.6.gz ${PROJECT_SOURCE_DIR}/doc/ja/marutebo.6)
gzip_file(${doc_build}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/changelog)
gzip_file(${doc_build}/README.gz ${PROJECT_SOURCE_DIR}/doc/README)
add_custom_target(documents ALL DEPENDS ${doc_build}/en/marutebo.6.gz
  ${doc_build}/ja/marutebo.6.gz ${doc_build}/changelog.gz ${doc_build}/README.gz)

# Players type marutebo: the front end, which runs the CP932 game, a private program of the
# package, and speaks the terminal's character set.
install(PROGRAMS $<TARGET_FILE:marutebo-play> DESTINATION games RENAME marutebo)
install(TARGETS marutebo RUNTIME DESTINATION ${MARUTEBO_GAME_DIR})
# The compiler's name and version in every object say nothing to a player. The package strips
# both programs; the front end, installed under another name, is not stripped with the targets.
install(CODE "foreach(program games/marutebo ${MARUTEBO_GAME_DIR}/marutebo)
  execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                  \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program})
endforeach()
if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND ${CMAKE_STRIP} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/marutebo)
endif()")
install(FILES ${doc_build}/en/marutebo.6.gz DESTINATION share/man/man6)
install(FILES ${doc_build}/ja/marutebo.6.gz DESTINATION share/man/ja/man6)
install(FILES ${doc_build}/README.gz ${doc_build}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/marutebo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marutebo)
set(CPACK_PACKAGE_CONTACT "marutebo developers <maintainers@users.noreply.c-seed-33109f98.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shop management game for the text console, in Japanese")
set(CPACK_PACKAGE_DESCRIPTION "Run a small shop month by month: hire staff, buy goods, build
shops, borrow and trade shares, and keep the cash from running out. The game
speaks CP932 (Shift_JIS); the marutebo command converts it for the terminal
in use, UTF-8 or any other character set, and edits the typed line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
