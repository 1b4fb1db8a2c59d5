; vellomar-setup.exe: puts the saver that fits the system where the display settings list it,
; makes it the current saver and registers an uninstaller that puts the previous saver back. A
; 32-bit installer that carries both savers: on 64-bit Windows the 64-bit one, on 32-bit Windows
; the 32-bit one, each into System32. installer/CMakeLists.txt passes VERSION, VERSION_NUMBERS
; (four, dotted), SCR32, SCR64, ICON, SIDE_BITMAP and OUTFILE with -D.
Unicode true
SetCompressor /SOLID lzma
; The savers are installed with the time of the install, so that their files' times are not
; stored in the installer and two builds give the same bytes.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellomar"
!define DESKTOP_KEY "Control Panel\Desktop"
; SystemParametersInfo: SPI_SETSCREENSAVEACTIVE, and SPIF_UPDATEINIFILE | SPIF_SENDCHANGE.
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_SEND 3

Name "Vellomar (additive)"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Vellomar"

; The project names no copyright holder to put in LegalCopyright.
!pragma warning disable 9100
VIProductVersion ${VERSION_NUMBERS}
VIFileVersion ${VERSION_NUMBERS}
VIAddVersionKey /LANG=1033 ProductName "Vellomar"
VIAddVersionKey /LANG=1033 FileDescription "Vellomar (additive) setup"
VIAddVersionKey /LANG=1033 ProductVersion ${VERSION}
VIAddVersionKey /LANG=1033 FileVersion ${VERSION}

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen-saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION open_settings
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

; The installed saver by the name that the whole system knows it by, on both kinds of Windows:
; this 32-bit program's $SYSDIR names System32, and only its own file access is led to SysWOW64.
!define SAVER "$SYSDIR\vellomar.scr"
; Where version 1.0 put the 32-bit saver on 64-bit Windows.
!define SAVER_1_0_WOW64 "$WINDIR\SysWOW64\vellomar.scr"

; Keeps a value of the desktop settings in the uninstall key under a new name, or notes its
; absence by keeping nothing.
!macro keep_previous value kept_as
    ClearErrors
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "${value}"
    ${If} ${Errors}
        DeleteRegValue HKLM "${UNINSTALL_KEY}" "${kept_as}"
    ${Else}
        WriteRegStr HKLM "${UNINSTALL_KEY}" "${kept_as}" $0
    ${EndIf}
!macroend

; The reverse: the kept value goes back, or the value goes when none was kept.
!macro restore_previous value kept_as
    ClearErrors
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${kept_as}"
    ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "${value}"
    ${Else}
        WriteRegStr HKCU "${DESKTOP_KEY}" "${value}" $0
    ${EndIf}
!macroend

Section
    ${If} ${RunningX64}
        ${DisableX64FSRedirection}
        SetOutPath $SYSDIR
        File /oname=vellomar.scr "${SCR64}"
        ${EnableX64FSRedirection}
        Delete /REBOOTOK "${SAVER_1_0_WOW64}"
    ${Else}
        SetOutPath $SYSDIR
        File /oname=vellomar.scr "${SCR32}"
    ${EndIf}

    ; Installing again, or over 1.0, keeps what was chosen before the first installation.
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE
    ${If} $0 != "${SAVER}"
    ${AndIf} $0 != "${SAVER_1_0_WOW64}"
        !insertmacro keep_previous SCRNSAVE.EXE PreviousScreenSaver
        !insertmacro keep_previous ScreenSaveActive PreviousScreenSaveActive
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE "${SAVER}"
    ; The running session learns of it too; this also writes ScreenSaveActive as the string "1".
    System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATE_AND_SEND})"
    WriteRegStr HKCU "${DESKTOP_KEY}" ScreenSaveActive 1

    SetOutPath $INSTDIR
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "Vellomar (additive)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "The Vellomar project"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "${SAVER},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize $0
SectionEnd

; On 64-bit Windows the 64-bit control panel, which lists the savers of the real System32.
Function open_settings
    ${DisableX64FSRedirection}
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
    ${EnableX64FSRedirection}
FunctionEnd

Section Uninstall
    ; A saver that the user chose since stays chosen.
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" SCRNSAVE.EXE
    ${If} $0 == "${SAVER}"
    ${OrIf} $0 == "${SAVER_1_0_WOW64}"
        !insertmacro restore_previous SCRNSAVE.EXE PreviousScreenSaver
        !insertmacro restore_previous ScreenSaveActive PreviousScreenSaveActive
        ReadRegStr $0 HKCU "${DESKTOP_KEY}" ScreenSaveActive
        ${If} $0 != 1
            StrCpy $0 0
        ${EndIf}
        System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i $0, p 0, i 2)"
    ${EndIf}

    ; Every place that any version put the saver.
    ${If} ${RunningX64}
        ${DisableX64FSRedirection}
        Delete /REBOOTOK "${SAVER}"
        ${EnableX64FSRedirection}
        Delete /REBOOTOK "${SAVER_1_0_WOW64}"
    ${Else}
        Delete /REBOOTOK "${SAVER}"
    ${EndIf}
    ; This is a copy of the uninstaller in the temporary folder, started by uninstall.exe, which
    ; returns at once; until that process has ended its file cannot go (seen under Wine), so the
    ; deletion is tried for up to 5 s.
    StrCpy $0 0
    ${Do}
        Delete "$INSTDIR\uninstall.exe"
        ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
        ${OrIf} $0 >= 50
            ${ExitDo}
        ${EndIf}
        Sleep 100
        IntOp $0 $0 + 1
    ${Loop}
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
