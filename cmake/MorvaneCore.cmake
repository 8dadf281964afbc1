# The game's core: game/ and the decoders and tables of assets/, with the embedded
# pictures and sounds. Plain C++20 with no Qt and no platform header, so that
# every front end (the Qt desktop, the browser, Windows) builds the same one.
# include() this, then call morvane_add_core(): it makes the error every loader
# throws (morvane_error, base/Error.h, a header only) and three static libraries,
#   morvane_embedded  every file under assets/ the program carries, as byte arrays
#                     (Embedded.h), written by a CMake script at build time
#   morvane_assets    the tables, the surface, the picture and sound decoders
#   morvane_game      the game: state, commands, tick, drawing, the two ports
# each linking the one above it, with its folder on the include path.

set(MORVANE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Every file the program carries, by its path under assets/ (the tables' `path`).
set(MORVANE_EMBEDDED_FILES
  sounds/tiro1.wav sounds/acerta.wav sounds/grito.wav
  sounds/wookie.wav sounds/vazio.wav sounds/explode.wav
  pictures/title.png pictures/ground.bmp pictures/cannon.bmp
  pictures/flash.bmp pictures/tank.bmp pictures/explosion.bmp
  pictures/hudglyphs.bmp
  icon.ico
)

set(MORVANE_ASSETS_SOURCES
  Surface.h Embedded.h
  PictureTable.h SoundTable.h HudGlyphs.h
  SoundSet.h SoundSet.cpp
  Inflate.h Inflate.cpp
  PictureSet.h PictureSet.cpp
)
list(TRANSFORM MORVANE_ASSETS_SOURCES PREPEND ${MORVANE_ROOT}/assets/)

set(MORVANE_GAME_SOURCES
  GameVars.h Scene.h GameWindow.h SoundPlayer.h RectList.h
  GameArt.h GameArt.cpp
  Hud.h Hud.cpp
  Blit.h Blit.cpp
  Game.h Game.cpp
)
list(TRANSFORM MORVANE_GAME_SOURCES PREPEND ${MORVANE_ROOT}/game/)

function(morvane_add_core)
  set(assets ${MORVANE_ROOT}/assets)
  set(embedded_cpp ${CMAKE_CURRENT_BINARY_DIR}/morvane_embedded/Embedded.cpp)
  list(TRANSFORM MORVANE_EMBEDDED_FILES PREPEND ${assets}/ OUTPUT_VARIABLE embedded_paths)
  add_custom_command(
    OUTPUT ${embedded_cpp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${assets} -DOUTPUT=${embedded_cpp}
            "-DFILES=${MORVANE_EMBEDDED_FILES}" -P ${MORVANE_ROOT}/cmake/Embed.cmake
    DEPENDS ${embedded_paths} ${MORVANE_ROOT}/cmake/Embed.cmake
    COMMENT "Embedding the pictures and sounds"
    VERBATIM)
  add_library(morvane_embedded STATIC ${assets}/Embedded.h ${embedded_cpp})
  target_include_directories(morvane_embedded PUBLIC ${assets})

  add_library(morvane_error INTERFACE ${MORVANE_ROOT}/base/Error.h)
  target_include_directories(morvane_error INTERFACE ${MORVANE_ROOT}/base)

  add_library(morvane_assets STATIC ${MORVANE_ASSETS_SOURCES})
  target_include_directories(morvane_assets PUBLIC ${assets})
  target_link_libraries(morvane_assets PUBLIC morvane_embedded morvane_error)

  add_library(morvane_game STATIC ${MORVANE_GAME_SOURCES})
  target_include_directories(morvane_game PUBLIC ${MORVANE_ROOT}/game)
  target_link_libraries(morvane_game PUBLIC morvane_assets)
endfunction()
