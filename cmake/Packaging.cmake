# The Debian package: `cpack -G DEB` in the build tree packs what `cmake --install` lays out,
# under /usr. dpkg-shlibdeps finds the libraries the programs link; the sound libraries are
# opened at run time (so that the game runs silent without them) and the fonts and the
# soundfont are data, so those are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillorvane)
set(CPACK_PACKAGE_VENDOR "Quillorvane developers")
set(CPACK_PACKAGE_CONTACT "Quillorvane developers <quillorvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "2D action game: knock the winged balls into every gold of the stage")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Run, shoot upward and bounce the winged balls into every gold piece of the stage, on the "
  "standard set of 24 stages or any other stage set. Comes with the stage editor "
  "quillorvane-edit, which tries a stage in the game at one key press and proves it "
  "clearable, and with the stage tools qvltool and qvsim.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillorvane.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2, SDL2_mixer and FluidSynth (its soname libfluidsynth.so.3) are loaded with dlopen, the
# IPA Gothic fonts draw the game's texts; the General MIDI soundfont plays the MIDI music, which
# a player may swap for another or for the wave renders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libsdl2-2.0-0, libsdl2-mixer-2.0-0, libfluidsynth3, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont")
include(CPack)
