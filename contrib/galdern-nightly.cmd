@echo off
rem The nightly GALDERN run. Put this file beside galdern.exe in the BBS directory, the one that
rem holds CONFIG.RA, and start it from the BBS's nightly event or from the Task Scheduler. It
rem keeps its own log beside it: each night is appended to galdern.log, under a line with the
rem date and time, with GALDERN's console lines and diagnostic lines (UTF-8, whatever the
rem console's code page) and how the run ended. The batch's own lines in the log are ASCII, so
rem the console's code page is never switched: some Windows stop a batch file that switches it
rem to UTF-8. Its lines on the console name the folder, in the console's own code page.
rem "< nul" keeps a failure in an unattended event from waiting at "Hit any key". The batch
rem file ends with GALDERN's own exit status, or one of its own: 3 its folder could not be
rem entered, 4 galdern.log could not be written (GALDERN did not run), 9009 galdern.exe is
rem missing or could not be started. pushd, unlike cd, also enters a network folder
rem (\\nas\bbs\), through a drive letter of its own for the run. Every name is quoted, so a
rem folder with spaces, "&" or parentheses works.
setlocal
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
rem Each status GALDERN has says what it means; any other is named, with the hexadecimal form
rem Windows gives its own (0xC0000139: an entry point missing; 0xC0000005: a crash). One line a
rem test, no blocks: every cmd since XP parses these alike.
set said=
set where=
if %status% equ 0 set said=the four display files are written
if %status% equ 1 set said=users.bbs is missing or unreadable, see the galdern: line above
if %status% equ 1 set where=users.bbs is missing or unreadable: see the galdern: line in galdern.log
if %status% equ 2 set said=GALDERN failed, see the report line above
if %status% equ 2 set where=GALDERN failed: see the report line in galdern.log
if %status% equ 9009 set said=galdern.exe could not be started (empty, damaged or unreadable); GALDERN did not run
if not defined said call :named %status%
>> galdern.log echo %said%
rem The console of a run by hand gets the line it can act on: where the report line is.
if defined where goto where
echo %said%
goto end
:where
echo %where% in "%~dp0"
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
>> galdern.log echo galdern.exe is missing: put it beside this batch file
echo galdern.exe is missing: put it beside this batch file in "%~dp0"
set status=9009
:end
popd
:restore
exit /b %status%
:status
exit /b %1
:named
call :hex %1
set said=GALDERN ended with status %1 (0x%hex%): it did not run to the end
exit /b 0
:hex
rem The eight hexadecimal digits of the status %1, four bits at a time from the top.
set digits=0123456789ABCDEF
set hex=
for /l %%i in (7,-1,0) do call :digit %1 %%i
exit /b 0
:digit
set /a "nibble=(%1 >> (%2 * 4)) & 15"
call set hex=%%hex%%%%digits:~%nibble%,1%%
exit /b 0
