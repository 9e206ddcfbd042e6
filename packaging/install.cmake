# Installation, laid out as Debian lays out a game. Players type marutebo: the front end, which
# runs the CP932 game, a private program of the package, and speaks the terminal's character
# set. debian/ builds the Debian package from this (dh strips, compresses and adds the
# package's own documents).

# The manual pages carry the version.
foreach(page marutebo.6 ja/marutebo.6)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.in ${PROJECT_BINARY_DIR}/doc/${page} @ONLY)
endforeach()

foreach(page marutebo-board.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.in ${PROJECT_BINARY_DIR}/doc/${page} @ONLY)
endforeach()

install(PROGRAMS $<TARGET_FILE:marutebo-play> DESTINATION games RENAME marutebo)
install(TARGETS marutebo RUNTIME DESTINATION ${MARUTEBO_GAME_DIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/marutebo.6 DESTINATION share/man/man6)
install(FILES ${PROJECT_BINARY_DIR}/doc/ja/marutebo.6 DESTINATION share/man/ja/man6)
# Found from a desktop: an entry in the application menus (the game runs in a terminal), its
# icon (the page's), and the metadata that software centres list.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/marutebo.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/io.github.marutebo.marutebo.metainfo.xml
        DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/web/icon.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME marutebo.svg)
if(MARUTEBO_INSTALL_DOCUMENTS)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/README ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION share/doc/marutebo)
endif()
# The board of the day's server, a program of its own package (debian/marutebo-board.*).
if(TARGET marutebo-board)
  install(TARGETS marutebo-board RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_BINARY_DIR}/doc/marutebo-board.1 DESTINATION share/man/man1)
endif()
