# Install rules and the Debian package (CPack DEB), used by scripts/package.sh.
# The program goes to /usr/lib/larkvane and runs in a per-user folder prepared by the launcher
# /usr/bin/larkvane; pictures and font links go to /usr/share/larkvane.

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(LARKVANE_PROGRAM ${CPACK_PACKAGING_INSTALL_PREFIX}/lib/larkvane/larkvane)
set(LARKVANE_SHARE ${CPACK_PACKAGING_INSTALL_PREFIX}/share/larkvane)
set(LARKVANE_MAINTAINER "Larkvane developers <larkvane@example.org>")
# The software centre's name for the program (reverse DNS of the project's host); the menu
# entry is named after it. The command stays larkvane.
set(LARKVANE_APP_ID org.example.larkvane)
# packaging/copyright grants no licence, so the software centre says so.
set(LARKVANE_LICENSE LicenseRef-proprietary)
set(LARKVANE_MEDIA_ADDRESS ${projectPageAddress}media/)
# Follow SOURCE_DATE_EPOCH when set, so the changelog and metadata can be made reproducibly.
string(TIMESTAMP LARKVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP LARKVANE_RELEASE_DATE "%Y-%m-%d" UTC)

find_program(LARKVANE_CONVERT convert REQUIRED)
find_program(LARKVANE_GZIP gzip REQUIRED)
set(staging ${CMAKE_BINARY_DIR}/packaging)

configure_file(packaging/larkvane.in ${staging}/larkvane @ONLY)
configure_file(packaging/larkvane.1 ${staging}/larkvane.1 @ONLY)
configure_file(packaging/changelog.in ${staging}/changelog @ONLY)
configure_file(packaging/${LARKVANE_APP_ID}.metainfo.xml.in ${staging}/${LARKVANE_APP_ID}.metainfo.xml @ONLY)

# The fonts are Debian's, linked under the names the program opens (as scripts/setup.sh does
# for a checkout): the program's two and the fallbacks for what they lack (ui/FallbackFonts.h).
# Their packages are dependencies, which install the fonts' copyright files beside them.
file(MAKE_DIRECTORY ${staging}/Fonts)
foreach(pair "consolas.ttf=inconsolata/Inconsolata.otf" "consolas.TTF=inconsolata/Inconsolata.otf"
             "thick3.ttf=dejavu/DejaVuSansCondensed-Bold.ttf" "DejaVuSans.ttf=dejavu/DejaVuSans.ttf"
             "DroidSansFallbackFull.ttf=droid/DroidSansFallbackFull.ttf" "NanumGothic.ttf=nanum/NanumGothic.ttf"
             "Symbola_hint.ttf=ancient-scripts/Symbola_hint.ttf")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 font)
  file(CREATE_LINK ../../fonts/truetype/${font} ${staging}/Fonts/${name} SYMBOLIC)
endforeach()

# Menu icons, scaled down from the window icon.
set(icon_outputs)
set(icon_installs)
foreach(size 16 24 32 48 64)
  set(out ${staging}/icons/${size}x${size}/larkvane.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/icons/${size}x${size}
    COMMAND ${LARKVANE_CONVERT} ${CMAKE_SOURCE_DIR}/src/Textures/icon.png -filter Lanczos
            -resize ${size}x${size} -strip -define png:exclude-chunks=date,time ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/Textures/icon.png VERBATIM)
  list(APPEND icon_outputs ${out})
  install(FILES ${out} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

foreach(doc larkvane.1 changelog)
  add_custom_command(OUTPUT ${staging}/${doc}.gz
    COMMAND ${LARKVANE_GZIP} -9nfk ${staging}/${doc}
    DEPENDS ${staging}/${doc} VERBATIM)
endforeach()
add_custom_target(larkvane_package_files ALL
  DEPENDS ${icon_outputs} ${staging}/larkvane.1.gz ${staging}/changelog.gz)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS larkvane DESTINATION lib/larkvane)
install(PROGRAMS ${staging}/larkvane DESTINATION bin)
install(DIRECTORY src/Textures/ DESTINATION share/larkvane/Textures FILES_MATCHING PATTERN "*.png")
install(DIRECTORY ${staging}/Fonts/ DESTINATION share/larkvane/Fonts)
install(FILES packaging/${LARKVANE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${staging}/${LARKVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${staging}/larkvane.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${staging}/changelog.gz DESTINATION share/doc/larkvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${LARKVANE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop vault for private text")
# CPack indents these lines and turns the empty one into the " ." of the control file.
set(CPACK_PACKAGE_DESCRIPTION "Larkvane keeps private text documents encrypted with AES under one master
password. Once the vault is unlocked it browses the computer's drives, opens
documents in an editor, saves them encrypted again, generates passwords that
leave the clipboard after a set time, and locks itself when left idle.

Each user's vault lives in ~/.local/share/larkvane.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${projectPageAddress})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to the libraries dpkg-shlibdeps finds: the packages of the fonts linked above.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-inconsolata, fonts-dejavu-extra, fonts-dejavu-core, fonts-droid-fallback, fonts-nanum, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
