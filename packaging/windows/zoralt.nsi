; Zoralt's Windows installer: a per-user install that needs no administrator, with its uninstaller.
; Built by the `installer` target of the Windows build:
;   makensis -DVERSION=<x.y.z> -DZORALT_EXE=<zoralt.exe> -DZORALT_CALL_EXE=<zoralt-call.exe>
;            -DOUTFILE=<Zoralt-x.y.z-setup.exe> zoralt.nsi
; Installs into %LOCALAPPDATA%\Programs\Zoralt with a Start Menu shortcut and an entry in the
; user's installed programs. Uninstalling (Uninstall.exe; /S for silent, /REMOVEDATA to remove the
; user's data in silent mode too) removes the programs, the shortcut, the entry and the launcher's
; autostart values; the user's data stays unless they ask for it to go.

!ifndef VERSION | ZORALT_EXE | ZORALT_CALL_EXE | OUTFILE
  !error "VERSION, ZORALT_EXE, ZORALT_CALL_EXE and OUTFILE are defined by the build"
!endif

Unicode true
; The programs are 64-bit; so is the installer, which also lets it run where only 64-bit Wine is.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define PRODUCT "Zoralt"
!define PUBLISHER "Zoralt maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The launcher's autostart: its Run value and the value Task Manager keeps beside it.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; Where the WebView2 runtime's updater records the installed version (the launcher reads the same).
!define WEBVIEW2_KEY "Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
; The settings, clipboard history and snippets (roaming), and the web view's profile (local).
!define DATA_FOLDER_NAME "app.kelvane.zoralt"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ShowInstDetails show
ShowUninstDetails show

Var RemoveData
Var RemoveDataBox

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\zoralt.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.DataPageCreate un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; A running zoralt.exe cannot be replaced or removed: until it is closed, asks the user to close it
; (Retry) or gives up (Cancel, and always in silent mode) before anything is changed.
!macro ENSURE_NOT_RUNNING un
Function ${un}EnsureNotRunning
  ${DoWhile} ${FileExists} "$INSTDIR\zoralt.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\zoralt.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    DetailPrint "${PRODUCT} is running: close it and try again."
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is running.$\r$\n$\r$\nClose it (right-click its icon in the notification area and choose Quit), then choose Retry." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro ENSURE_NOT_RUNNING ""
!insertmacro ENSURE_NOT_RUNNING "un."

; The launcher shows its page in the Microsoft Edge WebView2 Runtime. Without it the programs are
; still installed (zoralt-call.exe works without it), and the user is told where to get it.
Function CheckWebView2
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_KEY}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "${WEBVIEW2_KEY}" "pv"
  ${EndIf}
  SetRegView 64
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "The Microsoft Edge WebView2 Runtime was not found: ${PRODUCT} needs it to show its window."
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONINFORMATION \
        "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which was not found on this computer.$\r$\n$\r$\nIt is part of Windows 11 and of current Windows 10, and can be installed from Microsoft (search for $\"WebView2 Runtime$\"). ${PRODUCT} will be installed now; start it once the runtime is there."
    ${EndIf}
  ${Else}
    DetailPrint "Microsoft Edge WebView2 Runtime $0 found."
  ${EndIf}
FunctionEnd

Section "${PRODUCT}"
  Call CheckWebView2
  Call EnsureNotRunning
  SetOutPath "$INSTDIR"
  File "/oname=zoralt.exe" "${ZORALT_EXE}"
  File "/oname=zoralt-call.exe" "${ZORALT_CALL_EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\zoralt.exe" "" "$INSTDIR\zoralt.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zoralt.exe,0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  ; The data stays unless asked for: the page's box, or /REMOVEDATA (which also ticks the box).
  StrCpy $RemoveData 0
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

Function un.DataPageCreate
  !insertmacro MUI_HEADER_TEXT "Your data" "Choose whether your own data goes too."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "${PRODUCT}'s settings, clipboard history and snippets are kept, so that they are there again if you install ${PRODUCT} later."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Also remove my settings, clipboard history and snippets"
  Pop $RemoveDataBox
  ${If} $RemoveData == 1
    ${NSD_Check} $RemoveDataBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $RemoveDataBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveData 1
  ${Else}
    StrCpy $RemoveData 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.EnsureNotRunning
  Delete "$INSTDIR\zoralt.exe"
  Delete "$INSTDIR\zoralt-call.exe"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${PRODUCT}"
  ${If} $RemoveData == 1
    DetailPrint "Removing the settings, clipboard history and snippets."
    RMDir /r "$APPDATA\${DATA_FOLDER_NAME}"
    RMDir /r "$LOCALAPPDATA\${DATA_FOLDER_NAME}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Last: the folder's going is what a silent caller waits for.
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
