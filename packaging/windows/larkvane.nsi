; The Windows installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Larkvane with a Start-menu shortcut and an uninstaller listed in
; "Apps & features". The vault's own files, src\Saves, are never written or removed here: an
; upgrade keeps them, and so does uninstalling. Made by cmake/Windows.cmake with makensis, which
; defines VERSION, VERSION4 (four numbers), PUBLISHER, HOMEPAGE, STAGE (the unpacked zip),
; ICON and OUTFILE.

; A 64-bit installer for the 64-bit program (Unicode, as every amd64 target is).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Larkvane"

Name "Larkvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Larkvane"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Larkvane ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "Larkvane"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Larkvane ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 the Larkvane developers"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_DIRECTORYPAGE_TEXT_TOP "Larkvane keeps its vault in src\Saves inside this folder, whichever way it is started, and writes its messages to src\Saves\larkvane.log. Choose a folder you can write to."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Larkvane"
!define MUI_FINISHPAGE_RUN_FUNCTION StartVault
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function StartVault
    ; The vault works in its own folder whatever the working folder; set all the same.
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\larkvane.exe"'
FunctionEnd

Section "Larkvane" ProgramFiles
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${STAGE}/larkvane.exe"
    File "${STAGE}/README.txt"
    ; Pictures and fonts are the program's: an older version's are replaced whole.
    RMDir /r "$INSTDIR\src\Textures"
    RMDir /r "$INSTDIR\src\Fonts"
    SetOutPath "$INSTDIR\src\Textures"
    File "${STAGE}/src/Textures/*.png"
    SetOutPath "$INSTDIR\src\Textures\2x"
    File "${STAGE}/src/Textures/2x/*.png"
    SetOutPath "$INSTDIR\src\Fonts"
    File "${STAGE}/src/Fonts/*"
    CreateDirectory "$INSTDIR\src\Saves"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut's working folder is the output folder at the time it is made.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\Larkvane.lnk" "$INSTDIR\larkvane.exe" "" "$INSTDIR\larkvane.exe" 0 \
        SW_SHOWNORMAL "" "A desktop vault for private text"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Larkvane"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\larkvane.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, what this section installs.
    SectionGetSize ${ProgramFiles} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Larkvane.lnk"
    Delete "$INSTDIR\larkvane.exe"
    Delete "$INSTDIR\README.txt"
    RMDir /r "$INSTDIR\src\Textures"
    RMDir /r "$INSTDIR\src\Fonts"
    Delete "$INSTDIR\uninstall.exe"
    ; Both stay while src\Saves, the vault, is in them.
    RMDir "$INSTDIR\src"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
