; The installer of pu3merge for Windows, made by scripts/package/build-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=… -DFILES=installer-files.nsh
;            -DLICENSE=installer-license.txt -DICON=… -DOUTFILE=… [-DSIGN=…] installer.nsi
; (installer-license.txt is LICENSE with a paragraph on a line.)
; It installs for the current user alone, without administrator rights, into
; %LOCALAPPDATA%\Programs\pu3merge, and adds a Start menu entry, a desktop shortcut (offered,
; checked) and an uninstaller. The uninstaller removes exactly the installed files; the folder of
; the work log, %APPDATA%\Quorvine, stays, and so does anything the user put in the install folder.
; Installed over an older version, it first runs that version's own uninstaller, which removes
; exactly what that version installed, so that one version is left, listed once.
; A 64-bit installer, as the program is: it needs no 32-bit part of Windows (nor of Wine, whose
; Debian package wine64 runs 64-bit programs only).
Target amd64-unicode
; Signed when built with -DSIGN=<scripts/package/sign.sh>: the uninstaller before it is packed
; into the installer, then the installer.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"'
  !finalize '"${SIGN}" "%1"'
!endif
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Объединение пачек ПУ-3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\pu3merge"
!define PUBLISHER "pu3merge developers"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\pu3merge"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; No "Nullsoft Install System" line above the buttons.
BrandingText " "

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы «${PRODUCT}»"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 ${PUBLISHER}, MIT License"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

; The texts of the pages. The program's name is a name in quotes, «Объединение пачек ПУ-3», after
; a noun that takes the case ("программы «…»"): NSIS's Russian texts put $(^Name) where a noun
; would be declined ("Установка Объединение пачек ПУ-3"), so every text that names it is set
; here, and so are those with English quotes.
Caption "Установка программы «${PRODUCT}»"
UninstallCaption "Удаление программы «${PRODUCT}»"

!define MUI_WELCOMEPAGE_TITLE "Установка программы «${PRODUCT}»"
; (Each item of the list fits on a line of the page.)
!define MUI_WELCOMEPAGE_TEXT "Программа переносит данные пачки ПУ-3 в черновик пачки \
программы «ВводДПУ». Будут установлены (версия ${VERSION}):$\r$\n$\r$\n\
•  окно программы — для работы бухгалтера;$\r$\n\
•  команда pu3merge-cli — для сценариев;$\r$\n\
•  справка help.doc;$\r$\n\
•  ярлыки в меню «Пуск» и на рабочем столе;$\r$\n\
•  папка журнала работы %APPDATA%\Quorvine.$\r$\n$\r$\n\
Ваши базы данных, пачки, их резервные копии и журнал установка не затрагивает.$\r$\n$\r$\n\
Нажмите кнопку «Далее», чтобы продолжить."
!insertmacro MUI_PAGE_WELCOME

!define MUI_PAGE_HEADER_SUBTEXT "Перед установкой программы «${PRODUCT}» прочтите её лицензию."
!define MUI_LICENSEPAGE_TEXT_TOP "Программа распространяется свободно по лицензии MIT. Её текст:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Если вы принимаете условия лицензии, нажмите кнопку \
«Принимаю». Без этого программа не будет установлена."
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"

!define MUI_PAGE_HEADER_TEXT "Выбор компонентов"
!define MUI_PAGE_HEADER_SUBTEXT "Выберите, что установить вместе с программой «${PRODUCT}»."
!define MUI_COMPONENTSPAGE_TEXT_TOP "Программа устанавливается всегда, ярлык на рабочем столе — \
по вашему выбору. Нажмите кнопку «Далее», чтобы продолжить."
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "Отметьте, что установить:"
; The description under the list, which then has room for the names.
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS

!define MUI_PAGE_HEADER_SUBTEXT "Выберите папку для установки программы «${PRODUCT}»."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Программа будет установлена в папку, указанную ниже. Чтобы \
выбрать другую папку, нажмите кнопку «Обзор». Если программа уже установлена, её файлы будут \
заменены новыми, а ваши файлы в её папке останутся.$\r$\n$\r$\n\
Нажмите кнопку «Установить», чтобы начать установку."
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт копирование файлов программы «${PRODUCT}»…"
; The page stays when the files are copied, with what was done, until "Далее".
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TITLE "Программа «${PRODUCT}» установлена"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "Программу можно запустить из меню «Пуск». Команда pu3merge-cli и \
справка help.doc находятся в папке программы:$\r$\n$INSTDIR$\r$\n$\r$\n\
Нажмите кнопку «Готово», чтобы закрыть мастер установки."
; The program started from the last page, like the Start menu entry, starts in the user's
; Documents folder, where the first file dialog then opens.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Запустить программу «${PRODUCT}»"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_TEXT "Удаление программы «${PRODUCT}»"
!define MUI_PAGE_HEADER_SUBTEXT "Программа будет удалена с этого компьютера."
; (Three lines are all the page has room for.)
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Будут удалены файлы программы и её ярлыки в меню «Пуск» и \
на рабочем столе.$\r$\nОстанутся ваши базы данных, пачки, их резервные копии, журнал работы$\r$\n\
(папка %APPDATA%\Quorvine) и ваши файлы в папке программы."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "Подождите, идёт удаление файлов программы «${PRODUCT}»…"
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"
LangString ^DirBrowseText ${LANG_RUSSIAN} "Укажите папку для установки программы «${PRODUCT}»:"
LangString ^BrowseBtn ${LANG_RUSSIAN} "О&бзор..."

!include "${FILES}"

Section "Программа" ProgramSection
  SectionIn RO
  Call UninstallOlder
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The program keeps its work log in %APPDATA%\Quorvine and never makes that folder itself.
  CreateDirectory "$APPDATA\Quorvine"
  ; A shortcut's working folder is the output folder: the user's documents rather than the last
  ; folder of the installed files.
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\pu3merge.exe"

  ; "Apps and features" lists it for the current user.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pu3merge.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Ярлык на рабочем столе" DesktopSection
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\pu3merge.exe"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  ; (Two lines are all the box under the list has room for.)
  !insertmacro MUI_DESCRIPTION_TEXT ${ProgramSection} "Окно, команда pu3merge-cli, справка, ярлык \
в меню «Пуск» и папка журнала %APPDATA%\Quorvine."
  !insertmacro MUI_DESCRIPTION_TEXT ${DesktopSection} "Ярлык на рабочем столе, который открывает \
программу в папке «Документы»."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; An installed version (this one again, or an older one) is removed by its own uninstaller, run
; in its folder (_?=) and waited for: it deletes exactly the files it installed, its shortcuts
; and its entry in "Apps and features", and leaves the user's files there and the work log. It
; cannot delete itself while it runs: that is done here, with its folder when nothing is left.
Function UninstallOlder
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  StrCmp $0 "" done
  IfFileExists "$0\uninstall.exe" 0 done
  DetailPrint "Удаление установленной версии $1 из папки $0"
  ExecWait '"$0\uninstall.exe" /S _?=$0'
  Delete "$0\uninstall.exe"
  RMDir "$0"
done:
FunctionEnd

Function StartProgram
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\pu3merge.exe"'
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the user put there stays with it.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
