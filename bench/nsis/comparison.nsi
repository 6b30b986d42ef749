; The size comparison's NSIS installer (scripts/bench.sh): a Modern UI
; installer of the same client and readme, with the steps ours takes
; (folder, files, program group, uninstall entry) and NSIS's own
; uninstaller, compressed as NSIS installers usually are (solid LZMA).
;   makensis -DCLIENT=... -DREADME=... -DICON=... -DOUTFILE=... comparison.nsi
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

Name "Orvex QVR"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Orvex"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvexNet QVR"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\QVR20.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Readme.txt"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Orvex QVR"
  SetOutPath "$INSTDIR"
  File "/oname=QVR20.exe" "${CLIENT}"
  File "/oname=Readme.txt" "${README}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Orvex"
  CreateShortcut "$SMPROGRAMS\Orvex\Orvex QVR.lnk" "$INSTDIR\QVR20.exe"
  CreateShortcut "$SMPROGRAMS\Orvex\Readme.lnk" "$INSTDIR\Readme.txt"
  CreateShortcut "$SMPROGRAMS\Orvex\Uninstall Orvex QVR.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "OrvexNet QVR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\QVR20.exe"
  Delete "$INSTDIR\Readme.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Orvex\*.lnk"
  RMDir "$SMPROGRAMS\Orvex"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
