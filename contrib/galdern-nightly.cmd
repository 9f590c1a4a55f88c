@echo off
rem The nightly GALDERN run. Put this file beside galdern.exe in the BBS directory, the one that
rem holds CONFIG.RA, and start it from the BBS's nightly event or from the Task Scheduler. It
rem keeps its own log beside it: each night is appended to galdern.log, under a line with the
rem date and time, with GALDERN's console lines, its diagnostic line and how the run ended.
rem "< nul" keeps a failure in an unattended event from waiting at "Hit any key". The batch
rem file ends with GALDERN's own exit status.
cd /d "%~dp0"
>> galdern.log echo ---- %date% %time%
galdern.exe < nul >> galdern.log 2>&1
set status=%errorlevel%
set said=the four display files are written
if %status% equ 1 set said=users.bbs is missing
if %status% geq 2 set said=GALDERN failed, see the report line above
>> galdern.log echo %said%
echo %said%
exit /b %status%
