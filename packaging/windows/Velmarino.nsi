; The Windows installer: puts the Velmarino.vst3 bundle into the 64-bit
; system's Common Files\VST3 folder, which every VST3 host scans, the
; Velmarino.clap file into Common Files\CLAP, which every CLAP host scans, and
; the documents and the uninstaller into Program Files\Quenbar\Velmarino
; (outside the plug-in folders: hosts look at everything inside them).
;
; Built by scripts/build_windows.sh with Debian's makensis:
;   makensis -DVERSION=1.2.0 -DFILE_VERSION=1.2.0.0 -DBUNDLE_DIR=.../Velmarino.vst3 \
;            -DCLAP_FILE=.../Velmarino.clap -DDOCS_DIR=<user-guide.html, images/> \
;            -DFILES_DIR=<scripts/make_windows_installer_files.py's output: the icon,
;                         the Welcome/Finish picture, LICENSE.txt, THIRD_PARTY_NOTICES.txt> \
;            -DOUTPUT_FILE=dist/Velmarino-1.2.0-win64-setup.exe Velmarino.nsi
; "/S" installs and uninstalls without a window.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION
    !error "VERSION is not defined (-DVERSION=major.minor.patch)"
!endif
!ifndef FILE_VERSION
    !error "FILE_VERSION is not defined (the version as four numbers, for the version resource)"
!endif
!ifndef BUNDLE_DIR
    !error "BUNDLE_DIR is not defined (the built Velmarino.vst3 folder)"
!endif
!ifndef CLAP_FILE
    !error "CLAP_FILE is not defined (the built Velmarino.clap)"
!endif
!ifndef DOCS_DIR
    !error "DOCS_DIR is not defined (the folder of the documents to install)"
!endif
!ifndef FILES_DIR
    !error "FILES_DIR is not defined (the folder scripts/make_windows_installer_files.py wrote)"
!endif
!ifndef OUTPUT_FILE
    !error "OUTPUT_FILE is not defined"
!endif

!define PRODUCT "Velmarino"
!define COMPANY "Quenbar"
!define BUNDLE_NAME "Velmarino.vst3"
!define CLAP_NAME "Velmarino.clap"
; The CLAP folder is not there on every system: when Setup makes it, it says
; so in the uninstall entry, and the uninstaller removes it again once empty.
!define CLAP_FOLDER_MADE "CLAPFolderMadeBySetup"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

Name "${PRODUCT} ${VERSION}"
; The footer of every inner page (rather than the packaging tool's version).
BrandingText "${COMPANY} ${PRODUCT} ${VERSION}"
OutFile "${OUTPUT_FILE}"
RequestExecutionLevel admin
; The folder is fixed (set again in .onInit, so that /D cannot move it): the
; bundle's place is the system's VST3 folder anyway.
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} VST3 and CLAP instrument installer"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${COMPANY}. Free software under the GNU General Public License, version 3."

; --- Pages ---------------------------------------------------------------------

; The product's own icon and pictures, made from its logo.
!define MUI_ICON "${FILES_DIR}/velmarino.ico"
!define MUI_UNICON "${FILES_DIR}/velmarino.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${FILES_DIR}/wizard.bmp"

!define MUI_ABORTWARNING

; What .onInit found of an earlier installation: a sentence for the Welcome
; page, or nothing.
Var installed_note

!define MUI_WELCOMEPAGE_TEXT "${PRODUCT} ${VERSION} is a VST3 and CLAP instrument made by ${COMPANY}. Setup puts it into the folders that VST3 and CLAP hosts scan:$\r$\n$\r$\n$COMMONFILES64\VST3\${BUNDLE_NAME}$\r$\n$COMMONFILES64\CLAP\${CLAP_NAME}$\r$\n$\r$\nand the user guide, the licence and the uninstaller into:$\r$\n$\r$\n$INSTDIR$\r$\n$\r$\n$installed_noteClose your music programs before you continue."
!insertmacro MUI_PAGE_WELCOME

; One spelling on every page: "licence", as in the product's own texts.
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "Please read the licence of ${PRODUCT} ${VERSION}."
; The GPL grants rights rather than asking for consent: Next, not "I Agree".
!define MUI_LICENSEPAGE_TEXT_TOP "${PRODUCT} is free software. Please read its licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, share and change ${PRODUCT} under these terms."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${FILES_DIR}/LICENSE.txt"

!insertmacro MUI_PAGE_INSTFILES

; The larger text area: the check box below leaves the standard one too
; little room for these lines.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed in:$\r$\n$\r$\n$COMMONFILES64\VST3\${BUNDLE_NAME}$\r$\n$COMMONFILES64\CLAP\${CLAP_NAME}$\r$\n$\r$\nIf your host does not list it yet, let the host scan its plug-ins again."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\user-guide.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the user guide"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed from the VST3 and CLAP folders in $COMMONFILES64 and from the folder below. Your exported MIDI files stay where they are."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; --- Installer -------------------------------------------------------------------

Function .onInit
    ; A 64-bit plug-in: a 32-bit Windows has no host that could load it.
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is a 64-bit plug-in and needs a 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}

    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_OK|MB_ICONSTOP "Installing ${PRODUCT} needs administrator rights." /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}

    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"

    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        StrCpy $installed_note "${PRODUCT} $0 is installed on this computer. Setup replaces it with ${VERSION}; your exported MIDI files stay.$\r$\n$\r$\n"
    ${EndIf}
FunctionEnd

Section "${PRODUCT}"
    SetRegView 64

    ; Whether Setup makes the CLAP folder now or made it for an earlier
    ; version ($R9 is "1" then).
    ReadRegDWORD $R9 HKLM "${UNINSTALL_KEY}" "${CLAP_FOLDER_MADE}"
    ${IfNot} ${FileExists} "$COMMONFILES64\CLAP\*.*"
        StrCpy $R9 "1"
    ${EndIf}

    ; An older (or the same) version goes whole first, so that no file of it
    ; stays beside the new one.
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE_NAME}"
    Delete "$COMMONFILES64\CLAP\${CLAP_NAME}"
    RMDir /r "$INSTDIR"

    SetOutPath "$COMMONFILES64\VST3\${BUNDLE_NAME}"
    File /r "${BUNDLE_DIR}/*"

    SetOutPath "$COMMONFILES64\CLAP"
    File "${CLAP_FILE}"

    SetOutPath "$INSTDIR"
    File "${FILES_DIR}/LICENSE.txt"
    File "${FILES_DIR}/THIRD_PARTY_NOTICES.txt"
    File "${DOCS_DIR}/user-guide.html"
    File /r "${DOCS_DIR}/images"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; Programs and Features: one entry, written afresh on every install.
    ${GetSize} "$COMMONFILES64\VST3\${BUNDLE_NAME}" "/S=0K" $0 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    ${GetSize} "$COMMONFILES64\CLAP" "/M=${CLAP_NAME} /S=0K /G=0" $3 $1 $2
    IntOp $0 $0 + $3
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${If} $R9 == "1"
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${CLAP_FOLDER_MADE}" 1
    ${EndIf}
SectionEnd

; --- Uninstaller -----------------------------------------------------------------
;
; Removes by name exactly what the installer put down, and the folders it made
; once they are empty: other plug-ins in the VST3 and CLAP folders and the
; user's exported MIDI files (in the application data) are never touched.

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE_NAME}"
    Delete "$COMMONFILES64\CLAP\${CLAP_NAME}"
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "${CLAP_FOLDER_MADE}"
    ${If} $0 == 1
        RMDir "$COMMONFILES64\CLAP"
    ${EndIf}

    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD_PARTY_NOTICES.txt"
    Delete "$INSTDIR\user-guide.html"
    RMDir /r "$INSTDIR\images"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
