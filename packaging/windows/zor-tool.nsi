; The setup program of the tool for 64-bit Windows (makensis, from
; scripts/package-windows.sh): installs for the user alone without
; administrator rights, or for all users with them (/CurrentUser or
; /AllUsers on the command line; /S silent); Start-menu entries for the
; tool and for its demo bus; the version in Windows's list of programs; an
; uninstaller that keeps the journal and the settings unless asked (or
; given /PURGE).
;
; Defines: VERSION (1.4.1), STAGE (the folder whose contents are
; installed), OUTFILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "ZOR Tool"
!define PUBLISHER "ZOR Tool"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zor-tool"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"
!define MUI_ICON "${STAGE}\zor-tool.ico"
!define MUI_UNICON "${STAGE}\zor-tool.ico"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\zor-tool.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${NAME} ${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "${PUBLISHER}"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "${NAME}"
  SetOutPath "$INSTDIR"
  ; What an earlier version left is replaced whole.
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\zor-tool.exe" "" "$INSTDIR\zor-tool.ico"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME} — демонстрационная шина.lnk" "$INSTDIR\zor-tool.exe" "--demo" \
    "$INSTDIR\zor-tool.ico"
  CreateShortcut "$SMPROGRAMS\${NAME}\Удалить ${NAME}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zor-tool.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${NAME}\*.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The installed files only, named one by one (the package step lists
  ; them): a bus of the technician's own saved beside the examples stays,
  ; and a folder goes when nothing else is in it.
  !include "${INSTALLED}"
  ; What an earlier version installed that this one no longer has: the
  ; programs' own files and folders, never the technician's.
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\*.exe"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\translations"
  RMDir /r "$INSTDIR\sql"
  RMDir "$INSTDIR\buses"
  RMDir "$INSTDIR"

  ; The journal and the settings are the technician's: kept unless asked.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${If} ${Errors}
    ${If} ${Silent}
      Goto done
    ${EndIf}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Удалить также журнал обслуживания и настройки ${NAME}?$\r$\n$\r$\nЖурнал хранит записи о калибровках и проверках приборов. Без него они пропадут." \
      IDYES purge
    Goto done
  ${EndIf}
  purge:
  ; The user's own folders, whichever mode the program was installed in.
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\zor-tool"
  RMDir /r "$APPDATA\zor-tool"
  done:
SectionEnd
