@echo off
rem The nightly GALDERN run. Put this file beside galdern.exe in the BBS directory, the one that
rem holds CONFIG.RA, and start it from the BBS's nightly event or from the Task Scheduler. It
rem keeps its own log beside it: each night is appended to galdern.log, under a line with the
rem date and time, with GALDERN's console lines, its diagnostic line and how the run ended, all
rem in UTF-8 (the batch's own lines too: the console's code page is 65001 while it runs).
rem "< nul" keeps a failure in an unattended event from waiting at "Hit any key". The batch
rem file ends with GALDERN's own exit status, or one of its own: 3 its folder could not be
rem entered, 4 galdern.log could not be written (GALDERN did not run), 9009 no galdern.exe.
rem pushd, unlike cd, also enters a network folder (\\nas\bbs\), through a drive letter of its
rem own for the run. Every name is quoted, so a folder with spaces, "&" or parentheses works.
setlocal
set codepage=
for /f "tokens=2 delims=:" %%c in ('chcp') do set /a codepage=%%c > nul 2>&1
if "%codepage%"=="0" set codepage=
chcp 65001 > nul 2>&1
rem pushd sets 1 when it fails but leaves the status as it was on success: 0 first.
call :status 0
pushd "%~dp0"
if errorlevel 1 goto nofolder
rem A redirection that fails skips its command and leaves the status as it was: 4 stands until
rem a write to the log or galdern.exe (which never ends with 4) has run.
call :status 4
>> galdern.log (echo ---- %date% %time%& call :status 0)
if errorlevel 4 goto nolog
if not exist galdern.exe goto noprogram
call :status 4
galdern.exe < nul >> galdern.log 2>&1
set status=%errorlevel%
if %status% equ 4 goto nolog
set said=the four display files are written
if %status% equ 1 set said=users.bbs is missing
if %status% geq 2 set said=GALDERN failed, see the report line above
>> galdern.log echo %said%
echo %said%
goto end
:nofolder
echo The folder "%~dp0" could not be entered; GALDERN did not run.
set status=3
goto restore
:nolog
echo galdern.log in "%~dp0" cannot be written (read-only, held by another program, or the disk is full); GALDERN did not run.
set status=4
goto end
:noprogram
rem 9009 is the status cmd itself gives for a program that is not there.
>> galdern.log echo galdern.exe is missing: put it beside this batch file in "%~dp0"
echo galdern.exe is missing: put it beside this batch file in "%~dp0"
set status=9009
:end
popd
:restore
if defined codepage chcp %codepage% > nul 2>&1
exit /b %status%
:status
exit /b %1
