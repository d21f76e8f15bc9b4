# 64-bit Windows, cross-built with mingw-w64 (cmake/toolchain-mingw-w64.cmake): the libraries
# are the static ones scripts/windows-deps.sh builds into its cache prefix, and every program
# links the C and C++ runtimes and winpthread statically, so an .exe needs only system DLLs.
# Sets LARKVANE_SYSTEM_LIBS; after the targets exist it makes larkvane a GUI program with an icon
# version information and manifest, packs build/larkvane-windows-x64.zip and makes the installer
# build/larkvane-<version>-setup.exe (NSIS), each with a .sha256 beside it.
if(NOT LARKVANE_WINDOWS_PREFIX)
  message(FATAL_ERROR "The Windows build needs -DLARKVANE_WINDOWS_PREFIX=<prefix of scripts/windows-deps.sh> "
                      "and -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake; scripts/build-windows.sh passes both")
endif()

set(SFML_STATIC_LIBRARIES TRUE)
find_package(SFML 2.5 REQUIRED COMPONENTS graphics window system)
find_package(Freetype REQUIRED)
find_package(Threads REQUIRED)

# The system DLLs that are not KnownDLLs are delay-loaded, from System32 only (cmake/DelayImports.cmake);
# scripts/build-windows.sh checks that the program's import table names no other. SFML's static
# config names OpenGL32 and winmm: both are given the delayed ones, and so is every other user of
# OpenGL through the OpenGL::GL name.
include(${CMAKE_CURRENT_LIST_DIR}/DelayImports.cmake)
set(LARKVANE_DELAYED_DLLS opengl32 winmm wtsapi32 bcrypt)
foreach(dll ${LARKVANE_DELAYED_DLLS})
  larkvane_delay_import(${dll})
endforeach()
set_property(TARGET OpenGL PROPERTY INTERFACE_LINK_LIBRARIES larkvane_delayed_opengl32)
larkvane_link_delayed(winmm sfml-system sfml-window sfml-graphics)
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES larkvane_delayed_opengl32)

# Dear ImGui (scripts/imgui-deps.sh windows) against stb from the prefix, as Debian builds it.
find_path(LARKVANE_STB_INCLUDE stb_truetype.h PATH_SUFFIXES stb REQUIRED)
find_library(LARKVANE_STB_LIB stb REQUIRED)
larkvane_import_imgui(windows ${LARKVANE_STB_INCLUDE} ${LARKVANE_STB_LIB})

find_path(LARKVANE_CRYPTOPP_INCLUDE cryptopp/aes.h REQUIRED)
find_library(LARKVANE_CRYPTOPP_LIB crypto++ REQUIRED)
add_library(larkvane_cryptopp INTERFACE IMPORTED)
set_target_properties(larkvane_cryptopp PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${LARKVANE_CRYPTOPP_INCLUDE}"
  INTERFACE_LINK_LIBRARIES "${LARKVANE_CRYPTOPP_LIB};ws2_32")

# What the Win32 layers call: Native Wifi, the shell, COM, CNG random, windows and the clipboard,
# session notifications. The delay-load hook is named so that the linker takes the vault's
# (platform/win32/SystemLibrariesWin32.cpp) before the CRT's empty one.
set(LARKVANE_SYSTEM_LIBS larkvane_imgui larkvane_cryptopp OpenGL::GL Freetype::Freetype Threads::Threads
  wlanapi shell32 shlwapi ole32 uuid larkvane_delayed_bcrypt user32 gdi32 larkvane_delayed_winmm advapi32
  larkvane_delayed_wtsapi32 -Wl,--undefined=__pfnDliNotifyHook2)

# Plain -static is what keeps libwinpthread-1.dll out; the other two say the same for the runtimes.
add_link_options(-static -static-libgcc -static-libstdc++)

# The program's icon and version information are resources, compiled with windres.
enable_language(RC)
find_program(LARKVANE_CONVERT convert REQUIRED)
find_program(LARKVANE_MAKENSIS makensis REQUIRED)
set(LARKVANE_PUBLISHER "Larkvane developers")

# Writes file.sha256 beside a file once it is made.
function(larkvane_checksum file)
  add_custom_command(OUTPUT ${file}.sha256
    COMMAND ${CMAKE_COMMAND} -DFILE=${file} -P ${CMAKE_SOURCE_DIR}/cmake/Checksum.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/Checksum.cmake VERBATIM)
endfunction()

function(larkvane_windows_package)
  # A desktop program: no console window beside the vault.
  set_target_properties(larkvane PROPERTIES WIN32_EXECUTABLE TRUE)
  # Explorer's icon in every size it draws, from the window icon (64 pixels: never scaled up).
  set(LARKVANE_ICO ${CMAKE_BINARY_DIR}/generated/larkvane.ico)
  add_custom_command(OUTPUT ${LARKVANE_ICO}
    COMMAND ${LARKVANE_CONVERT} ${CMAKE_SOURCE_DIR}/src/Textures/icon.png -define icon:auto-resize=64,48,32,24,16
            ${LARKVANE_ICO}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/Textures/icon.png VERBATIM)
  set(LARKVANE_MANIFEST ${CMAKE_BINARY_DIR}/generated/larkvane.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/larkvane.manifest.in ${LARKVANE_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/larkvane.rc.in ${CMAKE_BINARY_DIR}/generated/larkvane.rc @ONLY)
  target_sources(larkvane PRIVATE ${CMAKE_BINARY_DIR}/generated/larkvane.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/generated/larkvane.rc PROPERTIES
    OBJECT_DEPENDS "${LARKVANE_ICO};${LARKVANE_MANIFEST}")
  # Symbols stripped: the zip is what people download.
  target_link_options(larkvane PRIVATE -s)
  # Inconsolata and DejaVu Sans Condensed Bold, the free fonts the Linux build links to, under
  # the names the program loads, and the fallback fonts under their own names
  # (ui/FallbackFonts.h), each with its Debian package's copyright file (SIL OFL, the Bitstream
  # Vera licence, Apache 2.0, Symbola's free use: all allow redistribution with software).
  set(font_files
    "consolas.ttf=/usr/share/fonts/truetype/inconsolata/Inconsolata.otf"
    "thick3.ttf=/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
    "DejaVuSans.ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "DroidSansFallbackFull.ttf=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
    "NanumGothic.ttf=/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
    "Symbola_hint.ttf=/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"
    "LICENSE-Inconsolata.txt=/usr/share/doc/fonts-inconsolata/copyright"
    "LICENSE-DejaVu.txt=/usr/share/doc/fonts-dejavu-extra/copyright"
    "LICENSE-DroidSansFallback.txt=/usr/share/doc/fonts-droid-fallback/copyright"
    "LICENSE-Nanum.txt=/usr/share/doc/fonts-nanum/copyright"
    "LICENSE-Symbola.txt=/usr/share/doc/fonts-symbola/copyright")
  set(stage ${CMAKE_BINARY_DIR}/package)
  set(stage_fonts ${stage}/src/Fonts)
  set(fonts)
  set(font_copies)
  foreach(pair ${font_files})
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 name)
    list(GET pair 1 f)
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "${f} is missing: run scripts/setup-windows.sh")
    endif()
    list(APPEND fonts ${f})
    list(APPEND font_copies COMMAND ${CMAKE_COMMAND} -E copy ${f} ${stage_fonts}/${name})
  endforeach()
  set(zip ${CMAKE_BINARY_DIR}/larkvane-windows-x64.zip)
  # The pictures at scale 1, and the set for screens scaled past 100% in its own folder.
  file(GLOB textures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/Textures/*.png)
  file(GLOB textures_2x CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/Textures/2x/*.png)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/src/Fonts ${stage}/src/Saves ${stage}/src/Textures/2x
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:larkvane> ${stage}/larkvane.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${stage}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${textures} ${stage}/src/Textures/
    COMMAND ${CMAKE_COMMAND} -E copy ${textures_2x} ${stage}/src/Textures/2x/
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/Fonts.txt ${stage}/src/Fonts/README.txt
    ${font_copies}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip larkvane.exe README.txt src
    DEPENDS larkvane ${textures} ${textures_2x} ${fonts} ${CMAKE_SOURCE_DIR}/cmake/Fonts.txt
            ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
    COMMENT "Packing ${zip}" VERBATIM)
  larkvane_checksum(${zip})
  add_custom_target(larkvane_zip ALL DEPENDS ${zip} ${zip}.sha256)

  # The installer holds what the zip holds, taken from the same staging folder.
  set(setup ${CMAKE_BINARY_DIR}/larkvane-${PROJECT_VERSION}-setup.exe)
  set(nsi ${CMAKE_SOURCE_DIR}/packaging/windows/larkvane.nsi)
  add_custom_command(OUTPUT ${setup}
    COMMAND ${LARKVANE_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
            -DVERSION4=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0 "-DPUBLISHER=${LARKVANE_PUBLISHER}"
            -DHOMEPAGE=${projectPageAddress} -DSTAGE=${stage} -DICON=${LARKVANE_ICO} -DOUTFILE=${setup} ${nsi}
    DEPENDS ${zip} ${nsi} ${LARKVANE_ICO}
    COMMENT "Making ${setup}" VERBATIM)
  larkvane_checksum(${setup})
  add_custom_target(larkvane_installer ALL DEPENDS ${setup} ${setup}.sha256)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL larkvane_windows_package)
