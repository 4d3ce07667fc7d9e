; The Zephyrquill installer: one 64-bit setup program that installs the tray
; program, the three shell extensions and the help into Program Files, and an
; uninstaller that takes them away again.
;
; Built by CMake (target "installer") with
;   makensis -DPROGRAM_DIR=<folder laid out as installed> -DOUT_FILE=<setup.exe>
;            -DVERSION=<x.y.z> zephyrquill.nsi
;
; Silent use: "ZephyrquillSetup.exe /S [/D=folder]" installs;
; "Uninstall.exe /S [/REMOVEDATA]" uninstalls, keeping the index and the
; keywords unless /REMOVEDATA is given (asked when not silent).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!ifndef PROGRAM_DIR
  !error "PROGRAM_DIR must name the program folder to install"
!endif
!ifndef OUT_FILE
  !define OUT_FILE "ZephyrquillSetup.exe"
!endif
!ifndef VERSION
  !define VERSION "1.0.0"
!endif

!define PRODUCT "Zephyrquill"
!define PROGRAM_KEY "Software\Zephyrquill"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephyrquill"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define MAIN_WINDOW_CLASS "TKelm"

Name "${PRODUCT}"
!ifdef ICON
  Icon "${ICON}"
  UninstallIcon "${ICON}"
!endif
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${PROGRAM_KEY}" "Path"
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The ${PRODUCT} developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles


; Ends a running Zephyrquill the way the end of a Windows session does, so
; that it saves its index, keywords and options first, and waits for it.
!macro EndRunningProgram un
Function ${un}EndRunningProgram
  FindWindow $0 "${MAIN_WINDOW_CLASS}" ""
  ${If} $0 == 0
    Return
  ${EndIf}
  DetailPrint "Closing the running ${PRODUCT}..."
  System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1)"
  System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2"
  SendMessage $0 ${WM_QUERYENDSESSION} 0 1 /TIMEOUT=60000
  SendMessage $0 ${WM_ENDSESSION} 1 1 /TIMEOUT=60000
  ${If} $2 P<> 0
    System::Call "kernel32::WaitForSingleObject(p r2, i 60000) i .r3"
    System::Call "kernel32::CloseHandle(p r2)"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro EndRunningProgram ""
!insertmacro EndRunningProgram "un."

; regsvr32 of one extension ("" to register, "/u" to unregister).
!macro Regsvr32 switch dll
  ExecWait '"$SYSDIR\regsvr32.exe" ${switch} /s "$INSTDIR\${dll}"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 ${switch} ${dll} failed ($0)"
  ${EndIf}
!macroend

; A DLL that Explorer holds cannot be overwritten or deleted, but it can be
; renamed: the old copy goes at the next restart.
!macro PutAsideLoadedDll dll
  ${If} ${FileExists} "$INSTDIR\${dll}"
    Delete "$INSTDIR\${dll}.old"
    Delete "$INSTDIR\${dll}"
    ${If} ${FileExists} "$INSTDIR\${dll}"
      Rename "$INSTDIR\${dll}" "$INSTDIR\${dll}.old"
      Delete /REBOOTOK "$INSTDIR\${dll}.old"
    ${EndIf}
  ${EndIf}
!macroend

Section "Install"
  SetShellVarContext all
  Call EndRunningProgram

  SetOutPath "$INSTDIR"
  !insertmacro PutAsideLoadedDll WisketExplorerToolBand.dll
  !insertmacro PutAsideLoadedDll WisketDeskBand.dll
  !insertmacro PutAsideLoadedDll WisketContextMenu.dll
  File "${PROGRAM_DIR}\Zephyrquill.exe"
  File "${PROGRAM_DIR}\WisketExplorerToolBand.dll"
  File "${PROGRAM_DIR}\WisketDeskBand.dll"
  File "${PROGRAM_DIR}\WisketContextMenu.dll"
  SetOutPath "$INSTDIR\Help"
  File /nonfatal /r "${PROGRAM_DIR}\Help\*.*"
  SetOutPath "$INSTDIR\graphics"
  File /r "${PROGRAM_DIR}\graphics\*.*"
  SetOutPath "$INSTDIR"

  ; The program (as the user) keeps db.dat, options.ini and the keywords in
  ; its folder, and the extensions (inside the user's Explorer) exchange
  ; requests there: the users of this machine may change its contents.
  nsExec::Exec 'icacls "$INSTDIR" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0

  WriteRegStr HKLM "${PROGRAM_KEY}" "Path" "$INSTDIR"
  ; Started with Windows, as the program's own "Startup" setting starts out.
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" "$INSTDIR\Zephyrquill.exe"

  !insertmacro Regsvr32 "" WisketExplorerToolBand.dll
  !insertmacro Regsvr32 "" WisketDeskBand.dll
  !insertmacro Regsvr32 "" WisketContextMenu.dll

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Zephyrquill.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The ${PRODUCT} developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Zephyrquill.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.EndRunningProgram

  !insertmacro Regsvr32 "/u" WisketExplorerToolBand.dll
  !insertmacro Regsvr32 "/u" WisketDeskBand.dll
  !insertmacro Regsvr32 "/u" WisketContextMenu.dll

  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKLM "${PROGRAM_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; The index and the keywords are the user's work: asked, kept when silent
  ; unless /REMOVEDATA says otherwise.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    StrCpy $2 "remove"
  ${Else}
    StrCpy $2 "keep"
    MessageBox MB_YESNO|MB_ICONQUESTION "Remove your ${PRODUCT} index and keywords as well?" /SD IDNO IDNO +2
      StrCpy $2 "remove"
  ${EndIf}
  ${If} $2 == "remove"
    Delete "$INSTDIR\db.dat"
    Delete "$INSTDIR\db.debug"
    Delete "$INSTDIR\attributes.dat"
    Delete "$INSTDIR\ext.dat"
    Delete "$INSTDIR\options.ini"
    Delete "$INSTDIR\debug.log"
  ${EndIf}
  Delete "$INSTDIR\in.txt"
  Delete "$INSTDIR\out.txt"

  Delete "$INSTDIR\Zephyrquill.exe"
  Delete /REBOOTOK "$INSTDIR\WisketExplorerToolBand.dll"
  Delete /REBOOTOK "$INSTDIR\WisketDeskBand.dll"
  Delete /REBOOTOK "$INSTDIR\WisketContextMenu.dll"
  RMDir /r "$INSTDIR\Help"
  RMDir /r "$INSTDIR\graphics"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
