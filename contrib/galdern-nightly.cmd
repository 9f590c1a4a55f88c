@echo off
rem The nightly GALDERN run. Put this file beside galdern.exe in the BBS directory, the one that
rem holds CONFIG.RA, and start it from the BBS's nightly event or from the Task Scheduler. It
rem keeps its own log beside it: each night is appended to galdern.log, under a line with the
rem date and time, with GALDERN's console lines, its diagnostic line and how the run ended.
rem "< nul" keeps a failure in an unattended event from waiting at "Hit any key". The batch
rem file ends with GALDERN's own exit status. pushd, unlike cd, also enters a network folder
rem (\\nas\bbs\), through a drive letter of its own for the run.
rem "ver" clears the status first: cmd's pushd sets 1 when it fails but leaves it on success.
ver > nul
pushd "%~dp0"
if errorlevel 1 exit /b 3
>> galdern.log echo ---- %date% %time%
if exist galdern.exe goto run
rem 9009 is the status cmd itself gives for a program that is not there.
>> galdern.log echo galdern.exe is missing: put it beside this batch file in %~dp0
echo galdern.exe is missing: put it beside this batch file in %~dp0
popd
exit /b 9009
:run
galdern.exe < nul >> galdern.log 2>&1
set status=%errorlevel%
set said=the four display files are written
if %status% equ 1 set said=users.bbs is missing
if %status% geq 2 set said=GALDERN failed, see the report line above
>> galdern.log echo %said%
echo %said%
popd
exit /b %status%
