; The Windows installer. Built by scripts/build-windows with makensis, which defines VERSION,
; SOURCE (the portable folder), OUTPUT, SIZE_KB (the folder's size), FILE_LIST (the
; uninstaller's Delete and RMDir lines for each file and folder of SOURCE) and WELCOME_BITMAP
; (the welcome and finish pages' picture, made from the program's icon).
;
; Simplified Chinese or English, as the system's UI language is. Per machine for an
; administrator, per user otherwise or when chosen (/AllUsers, /CurrentUser). There is one
; installation at a time: a second run, in either mode, upgrades the installed copy where it
; is, or refuses where it may not write there. Each uninstaller removes its own copy, and the
; entry and shortcuts of that copy alone. Nothing is written or removed while the installed
; program runs.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
ManifestLongPathAware true

!define APP "Tovrelin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrelin"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP}"
; Where an earlier install went, per machine (HKLM) or per user (HKCU).
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_FUNCTION FindInstalledCopy
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WordFunc.nsh
!include WinMessages.nsh

Name "${APP} ${VERSION}"
OutFile "${OUTPUT}"
!ifdef SIGN_COMMAND
; The uninstaller is written into the installer: signed there, before it is packed.
!uninstfinalize '"${SIGN_COMMAND}" "%1"'
!endif
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${SOURCE}\tovrelin.ico"
!define MUI_UNICON "${SOURCE}\tovrelin.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME_BITMAP}"

Var Installed ; the folder of the copy this install mode already has, or empty
Var InstalledVersion
Var CommandLineFolder ; /D=, which MultiUser's defaults would overwrite
Var CreatedFolder ; the outermost folder the install made for $INSTDIR, or empty
Var OwnEntry ; the uninstaller's: 1 where an uninstall entry names its folder

!insertmacro MUI_PAGE_WELCOME
; Names the button as it reads (NSIS's Chinese text names another).
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceBottom)"
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\licenses\Tovrelin.txt"
; An installed copy fixes the mode: its own.
!define MULTIUSER_PAGE_CUSTOMFUNCTION_PRE SkipFolderWhenUpgrading
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderWhenUpgrading
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunInstalled
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback for every other UI language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString Description ${LANG_ENGLISH} "Random password generator"
LangString Description ${LANG_SIMPCHINESE} "随机密码生成器"
LangString ProgramSection ${LANG_ENGLISH} "Tovrelin"
LangString ProgramSection ${LANG_SIMPCHINESE} "Tovrelin 程序"
LangString DesktopSection ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopSection ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString Running ${LANG_ENGLISH} "Tovrelin is running from $INSTDIR.$\r$\n$\r$\nClose it, then click Retry. Click Cancel to leave everything as it is."
LangString Running ${LANG_SIMPCHINESE} "Tovrelin 正在运行（$INSTDIR）。$\r$\n$\r$\n请先关闭它，再点“重试”。点“取消”则不做任何更改。"
LangString NewerInstalled ${LANG_ENGLISH} "Tovrelin $InstalledVersion, a newer version, is installed in $INSTDIR.$\r$\n$\r$\nReplace it with version ${VERSION}?"
LangString NewerInstalled ${LANG_SIMPCHINESE} "$INSTDIR 中已安装较新的 Tovrelin $InstalledVersion。$\r$\n$\r$\n要用 ${VERSION} 版替换它吗？"
LangString OldNotRemoved ${LANG_ENGLISH} "The installed copy in $INSTDIR could not be removed for the upgrade. Nothing was installed."
LangString OldNotRemoved ${LANG_SIMPCHINESE} "无法移除 $INSTDIR 中已安装的版本以进行升级，未安装任何内容。"
LangString LicenceBottom ${LANG_ENGLISH} "If you accept the terms of the agreement, click I Agree to continue. You must accept the agreement to install $(^NameDA)."
LangString LicenceBottom ${LANG_SIMPCHINESE} "如果你接受许可证的条款，请点击 [我接受(I)] 继续安装。你必须在接受后才能安装 $(^NameDA)。"
LangString InstalledForAll ${LANG_ENGLISH} "Tovrelin is already installed for all users of this computer, in $0.$\r$\n$\r$\nOnly an administrator can upgrade that installation: run this setup as an administrator, or ask one to. Nothing was installed."
LangString InstalledForAll ${LANG_SIMPCHINESE} "本机已为所有用户安装了 Tovrelin（$0）。$\r$\n$\r$\n只有管理员才能升级该安装：请以管理员身份运行本安装程序，或请管理员运行。未安装任何内容。"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
!macro VERSION_KEYS LANGUAGE DESCRIPTION
    VIAddVersionKey /LANG=${LANGUAGE} "ProductName" "${APP}"
    VIAddVersionKey /LANG=${LANGUAGE} "ProductVersion" "${VERSION}"
    VIAddVersionKey /LANG=${LANGUAGE} "FileVersion" "${VERSION}"
    VIAddVersionKey /LANG=${LANGUAGE} "FileDescription" "${DESCRIPTION}"
    VIAddVersionKey /LANG=${LANGUAGE} "CompanyName" "The Tovrelin developers"
    VIAddVersionKey /LANG=${LANGUAGE} "LegalCopyright" "Copyright (c) The Tovrelin developers, MIT licence"
!macroend
!insertmacro VERSION_KEYS ${LANG_ENGLISH} "Tovrelin ${VERSION} setup: random password generator"
!insertmacro VERSION_KEYS ${LANG_SIMPCHINESE} "Tovrelin ${VERSION} 安装程序：随机密码生成器"

; A program that runs cannot be opened for writing: that is what Windows would refuse to
; replace or remove. Retry until it is closed; cancel (and silent mode) changes nothing and
; ends with exit code 2.
!macro WAIT_UNTIL_CLOSED PREFIX
Function ${PREFIX}WaitUntilClosed
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\tovrelin.exe"
            Return
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\tovrelin.exe" a
        ${IfNot} ${Errors}
            FileClose $0
            Return
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Quit
        retry:
    ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED ""
!insertmacro WAIT_UNTIL_CLOSED "un."

; After the window has closed, tovrelin-clipboard-keeper.exe keeps a copied password on the
; clipboard for up to two minutes, and its file cannot be replaced or removed meanwhile. Asked
; to end, it empties the clipboard if it still holds the password, and ends; this waits until
; its file is free (5 s at most).
!macro END_CLIPBOARD_KEEPER PREFIX
Function ${PREFIX}EndClipboardKeeper
    StrCpy $1 0
    ${Do}
        FindWindow $0 "TovrelinClipboardKeeper"
        ${If} $0 == 0
            ${Break}
        ${EndIf}
        SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
        Sleep 100
        IntOp $1 $1 + 1
    ${LoopUntil} $1 >= 50
    ${Do}
        ${IfNot} ${FileExists} "$INSTDIR\tovrelin-clipboard-keeper.exe"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\tovrelin-clipboard-keeper.exe" a
        ${IfNot} ${Errors}
            FileClose $0
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $1 $1 + 1
    ${LoopUntil} $1 >= 100
FunctionEnd
!macroend
!insertmacro END_CLIPBOARD_KEEPER ""
!insertmacro END_CLIPBOARD_KEEPER "un."

Function .onInit
    StrCpy $CommandLineFolder $INSTDIR
    !insertmacro MULTIUSER_INIT
    ; No copy in this mode, but one in the other: that one is upgraded, where it is, or, per
    ; machine without the rights to write there, nothing is done.
    ${If} $Installed == ""
        ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
        ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $MultiUser.InstallMode == "CurrentUser"
        ${AndIf} $0 != ""
            ${If} $MultiUser.Privileges == "Admin"
            ${OrIf} $MultiUser.Privileges == "Power"
                Call MultiUser.InstallMode.AllUsers
            ${Else}
                MessageBox MB_OK|MB_ICONSTOP "$(InstalledForAll)" /SD IDOK
                SetErrorLevel 2
                Quit
            ${EndIf}
        ${ElseIf} $MultiUser.InstallMode == "AllUsers"
        ${AndIf} $1 != ""
            Call MultiUser.InstallMode.CurrentUser
        ${EndIf}
    ${EndIf}
FunctionEnd

Function SkipFolderWhenUpgrading
    ${If} $Installed != ""
        Abort
    ${EndIf}
FunctionEnd

Function RunInstalled
    ${If} $MultiUser.InstallMode == "AllUsers"
        ; Through the shell, so the program runs as the user, not with the installer's rights.
        Exec '"$WINDIR\explorer.exe" "$INSTDIR\tovrelin.exe"'
    ${Else}
        Exec '"$INSTDIR\tovrelin.exe"'
    ${EndIf}
FunctionEnd

Section "$(ProgramSection)" ProgramSection
    SectionIn RO
    Call WaitUntilClosed
    Call EndClipboardKeeper
    ; The folders this install makes, so that its uninstall can remove them once empty; an
    ; upgrade keeps what the first install made.
    StrCpy $CreatedFolder ""
    ${If} $Installed != ""
        ReadRegStr $CreatedFolder SHCTX "${UNINSTALL_KEY}" "CreatedFolder"
    ${Else}
        StrCpy $0 $INSTDIR
        ${DoUntil} ${FileExists} "$0\*.*"
            StrCpy $CreatedFolder $0
            ${GetParent} $0 $0
            ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
        ${Loop}
    ${EndIf}
    ${If} $Installed != ""
        ${VersionCompare} $InstalledVersion "${VERSION}" $0
        ${If} $0 == 1
            MessageBox MB_YESNO|MB_ICONQUESTION "$(NewerInstalled)" /SD IDNO IDYES replace
            SetErrorLevel 2
            Quit
            replace:
        ${EndIf}
        ; The installed version's own uninstaller removes its files, in place.
        ${If} ${FileExists} "$INSTDIR\uninstall.exe"
            ClearErrors
            ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR' $0
            ${If} ${Errors}
            ${OrIf} $0 != 0
                MessageBox MB_OK|MB_ICONSTOP "$(OldNotRemoved)" /SD IDOK
                SetErrorLevel 2
                Quit
            ${EndIf}
        ${EndIf}
    ${EndIf}
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tovrelin.exe" "" "$INSTDIR\tovrelin.exe" 0 \
        SW_SHOWNORMAL "" "随机密码生成器"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Tovrelin developers"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tovrelin.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "DesktopShortcut" 0
    ${If} $CreatedFolder != ""
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "CreatedFolder" $CreatedFolder
    ${EndIf}
SectionEnd

Section /o "$(DesktopSection)" DesktopSection
    CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\tovrelin.exe" "" "$INSTDIR\tovrelin.exe" 0 \
        SW_SHOWNORMAL "" "随机密码生成器"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "DesktopShortcut" 1
SectionEnd

; Called whenever the install mode is set: that mode's installed copy, if any, is the one
; to upgrade, where it is.
Function FindInstalledCopy
    ReadRegStr $Installed SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $InstalledVersion SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $Installed != ""
        StrCpy $INSTDIR $Installed
        ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "DesktopShortcut"
        ${If} $0 == 1
            !insertmacro SelectSection ${DesktopSection}
        ${EndIf}
    ${ElseIf} $CommandLineFolder != ""
        StrCpy $INSTDIR $CommandLineFolder
    ${EndIf}
FunctionEnd

; The uninstaller belongs to its own folder, and to the entry, per machine or per user, that
; names it; MultiUser would take the folder from the per-machine entry instead.
Function un.onInit
    StrCpy $1 $INSTDIR
    !insertmacro MULTIUSER_UNINIT
    StrCpy $INSTDIR $1
    StrCpy $OwnEntry 1
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
        ${IfThen} $0 != $INSTDIR ${|} StrCpy $OwnEntry 0 ${|}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Call un.WaitUntilClosed
    Call un.EndClipboardKeeper
    ; Shortcuts and the entry are this copy's only where an entry names it.
    StrCpy $2 ""
    ${If} $OwnEntry == 1
        Delete "$SMPROGRAMS\${APP}.lnk"
        Delete "$DESKTOP\${APP}.lnk"
        ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "CreatedFolder"
    ${EndIf}
    ; Only what was installed: the folder may be one the user chose, holding files of theirs.
    !include "${FILE_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; Then the folders the install made around it, while they are empty, up to the outermost:
    ; only ever the folder's own parents.
    StrLen $3 $2
    StrCpy $4 $INSTDIR $3
    ${If} $2 != ""
    ${AndIf} $4 == $2
        StrCpy $0 $INSTDIR
        ${Do}
            ${GetParent} $0 $0
            StrLen $4 $0
            ${IfThen} $4 < $3 ${|} ${ExitDo} ${|}
            RMDir $0
        ${Loop}
    ${EndIf}
    ${If} $OwnEntry == 1
        DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${EndIf}
SectionEnd
