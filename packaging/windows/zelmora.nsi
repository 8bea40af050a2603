; The Windows installer of Zelmora (NSIS 3, Unicode), made by `make windows`
; (cmake/windows_installer.cmake passes VERSION, APP_ID, PROGRAM, ICON and OUTFILE).
;
; Per user, without administrator rights: the program goes to the user's programs folder
; (%LOCALAPPDATA%\Programs\Zelmora), with shortcuts in the Start menu and on the desktop
; and an entry in "Aplicaciones instaladas" (the user's part of the registry). The
; shortcuts start the program minimised: its console is let go at once and only the
; browser window shows. The uninstaller removes the program, its shortcuts and that
; entry, and never the shop's data folder (%APPDATA%\<app-id>): the shop's database,
; its daily copies and the window's browser profile stay for a later install.
; Silent use: zelmora-setup-<version>.exe /S [/D=FOLDER]; uninstall: desinstalar.exe /S.

; A 64-bit installer for a 64-bit program (and Wine's 64-bit prefix runs it in the tests).
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "Zelmora"
!define PUBLISHER "Zelmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

; The installer's own file properties.
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador de Zelmora: ventas y stock para ópticas"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Este asistente instala Zelmora ${VERSION} para su usuario de Windows (no hacen falta permisos de administrador).$\r$\n$\r$\nLos datos de la óptica se guardan aparte, en su carpeta de datos, y se conservan si desinstala o actualiza el programa."
!define MUI_FINISHPAGE_RUN "$INSTDIR\zelmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir Zelmora"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Se quitará Zelmora de este equipo. Los datos de la óptica (carpeta $APPDATA\${APP_ID}) no se borran."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

Section "Zelmora"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=zelmora.exe" "${PROGRAM}"
  File "/oname=zelmora.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\desinstalar.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\zelmora.exe" "" "$INSTDIR\zelmora.ico" 0 SW_SHOWMINIMIZED "" "Ventas y stock de la óptica"
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\zelmora.exe" "" "$INSTDIR\zelmora.ico" 0 SW_SHOWMINIMIZED "" "Ventas y stock de la óptica"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zelmora.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The program and what the installer made; the data folder ($APPDATA\${APP_ID}) stays.
  Delete "$INSTDIR\zelmora.exe"
  Delete "$INSTDIR\zelmora.ico"
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
