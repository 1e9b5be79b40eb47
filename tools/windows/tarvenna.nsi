; tarvenna.nsi -- the per-user installer for Windows: the game's folder, a Start-menu entry and an uninstaller
;
; makensis -DVERSION=... -DSTAGE=folder -DINSTALL_FILES=a.nsh -DREMOVE_FILES=b.nsh -DOUT=setup.exe tarvenna.nsi
; tools/make-windows.sh writes the two lists from STAGE: a "File" line for every file it holds,
; and a "Delete" line for each, so that the uninstaller removes what was installed and nothing else.
; A 64-bit installer, as the game is: 32-bit Windows cannot start it at all.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

Name "Tarvenna ${VERSION}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Tarvenna"
InstallDirRegKey HKCU "Software\Tarvenna" "InstallDir"
Icon "${STAGE}\tarvenna.ico"
UninstallIcon "${STAGE}\tarvenna.ico"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvenna"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Tarvenna"
  !include "${INSTALL_FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Tarvenna.lnk" "$INSTDIR\tarvenna.exe" "" "$INSTDIR\tarvenna.ico"
  WriteRegStr HKCU "Software\Tarvenna" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarvenna"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvenna.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  !include "${REMOVE_FILES}"
  Delete "$SMPROGRAMS\Tarvenna.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\Data"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Tarvenna"
SectionEnd
