; The Windows installer of Kelvo, built by scripts/windows.sh with NSIS:
;   makensis -DVERSION=1.0.0 -DSTAGE=<folder with kelvo.exe, assets\ ...> -DICON=<kelvo.ico>
;            -DOUTFILE=<setup.exe> packaging/kelvo.nsi
; A 64-bit installer (the game is 64-bit, and 64-bit-only wine runs no 32-bit program) that installs
; for every user under Program Files, with a Start-menu entry and an uninstaller. The game sees the
; file kelvo.installed beside itself and keeps each player's save under %APPDATA%\Kelvo, which the
; uninstaller leaves alone.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "x64.nsh"

Name "Kelvo"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kelvo"
InstallDirRegKey HKLM "Software\Kelvo" "InstallDir"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Kelvo"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Kelvo installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Kelvo developers"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvo"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Kelvo"
  SetOutPath "$INSTDIR"
  File "${STAGE}\kelvo.exe"
  File "${STAGE}\kelvo-sim.exe"
  File "${STAGE}\README.txt"
  File /r "${STAGE}\assets"
  File /r "${STAGE}\licences"
  ; Tells the game that it is installed: its files then go to %APPDATA%\Kelvo.
  FileOpen $0 "$INSTDIR\kelvo.installed" w
  FileWrite $0 "Kelvo ${VERSION} installed by its installer$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Kelvo"
  CreateShortcut "$SMPROGRAMS\Kelvo\Kelvo.lnk" "$INSTDIR\kelvo.exe" "" "$INSTDIR\kelvo.exe" 0
  CreateShortcut "$SMPROGRAMS\Kelvo\Uninstall Kelvo.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\Kelvo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kelvo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kelvo developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelvo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, by name; the players' saves under %APPDATA%\Kelvo stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Kelvo\Kelvo.lnk"
  Delete "$SMPROGRAMS\Kelvo\Uninstall Kelvo.lnk"
  RMDir "$SMPROGRAMS\Kelvo"
  Delete "$INSTDIR\kelvo.exe"
  Delete "$INSTDIR\kelvo-sim.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\kelvo.installed"
  RMDir /r "$INSTDIR\assets"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Kelvo"
SectionEnd
