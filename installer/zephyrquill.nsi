; The Zephyrquill installer: one 64-bit setup program that installs the tray
; program, the three shell extensions and the help into Program Files, and an
; uninstaller that takes them away again.
;
; The program folder is only ever changed by this setup, with administrators'
; rights: every user's Explorer loads its DLLs, and administrators run its
; program. It keeps the rights it inherits from Program Files; each user's
; index, keywords and options live in the user's own folders
; (%LOCALAPPDATA%\Zephyrquill, %APPDATA%\Zephyrquill), never here. Every system
; program is started by its full path.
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

!include "MUI2.nsh"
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

!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsSignedInUser
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The setup runs with raised rights; the program must not. Explorer, which
; runs as the signed-in user, starts it for us.
Function StartAsSignedInUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Zephyrquill.exe"'
FunctionEnd

; Files an older version kept in the program folder for its users. They stay
; until each user's first start has copied them into that user's own folder;
; the uninstaller removes them when asked to remove the data.
!macro OldLayoutDataFiles action
  ${action} "$INSTDIR\db.dat"
  ${action} "$INSTDIR\db.debug"
  ${action} "$INSTDIR\attributes.dat"
  ${action} "$INSTDIR\files.history"
  ${action} "$INSTDIR\ext.dat"
  ${action} "$INSTDIR\options.ini"
!macroend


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

; Over an earlier install: the folder gets back the rights it inherits (an
; older version granted every user the right to change it), and what is in
; it that this setup does not know goes: a program or library placed there
; could be loaded or run in place of ours. The old data files stay.
Function CleanProgramFolder
  ${IfNot} ${FileExists} "$INSTDIR\Zephyrquill.exe"
    Return  ; not an earlier install: a folder the user chose, left as it is
  ${EndIf}
  DetailPrint "Restoring the program folder's inherited rights..."
  nsExec::Exec '"$SYSDIR\icacls.exe" "$INSTDIR" /reset /T /C /Q'
  Pop $0
  DetailPrint "icacls /reset: $0"
  RMDir /r "$INSTDIR\Help"
  RMDir /r "$INSTDIR\graphics"
  FindFirst $0 $1 "$INSTDIR\*.*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      ${If} ${FileExists} "$INSTDIR\$1\*.*"
        DetailPrint "Removing unknown folder $1"
        RMDir /r /REBOOTOK "$INSTDIR\$1"
      ${Else}
        Push $1
        Call IsKnownFile
        Pop $2
        ${If} $2 == 0
          DetailPrint "Removing unknown file $1"
          Delete /REBOOTOK "$INSTDIR\$1"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
FunctionEnd

; 1 when the name on the stack is one of ours (program, libraries, the
; uninstaller, a DLL set aside while loaded) or an old data file; else 0.
Function IsKnownFile
  Exch $R0
  Push $R1
  StrCpy $R1 0
  ${If} $R0 == "Zephyrquill.exe"
  ${OrIf} $R0 == "Uninstall.exe"
  ${OrIf} $R0 == "WisketExplorerToolBand.dll"
  ${OrIf} $R0 == "WisketDeskBand.dll"
  ${OrIf} $R0 == "WisketContextMenu.dll"
  ${OrIf} $R0 == "WisketExplorerToolBand.dll.old"
  ${OrIf} $R0 == "WisketDeskBand.dll.old"
  ${OrIf} $R0 == "WisketContextMenu.dll.old"
  ${OrIf} $R0 == "db.dat"
  ${OrIf} $R0 == "db.debug"
  ${OrIf} $R0 == "attributes.dat"
  ${OrIf} $R0 == "files.history"
  ${OrIf} $R0 == "ext.dat"
  ${OrIf} $R0 == "options.ini"
    StrCpy $R1 1
  ${EndIf}
  StrCpy $R0 $R1
  Pop $R1
  Exch $R0
FunctionEnd

Section "Install"
  SetShellVarContext all
  Call EndRunningProgram
  Call CleanProgramFolder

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

  WriteRegStr HKLM "${PROGRAM_KEY}" "Path" "$INSTDIR"
  ; Started with Windows, as the program's own "Startup" setting starts out;
  ; quoted, so that a folder with spaces is not taken for a program and its
  ; arguments.
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\Zephyrquill.exe"'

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
    ; The data of the user who uninstalls; other users' folders are theirs.
    SetShellVarContext current
    RMDir /r "$LOCALAPPDATA\${PRODUCT}"
    RMDir /r "$APPDATA\${PRODUCT}"
    SetShellVarContext all
    ; And what an older version left for every user beside the program.
    !insertmacro OldLayoutDataFiles Delete
  ${EndIf}
  ; Left by older versions; nothing writes them here any more.
  Delete "$INSTDIR\debug.log"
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
