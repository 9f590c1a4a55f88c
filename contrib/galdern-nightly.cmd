@echo off
rem The nightly GALDERN run. Put this file beside galdern.exe in the BBS directory, the one that
rem holds CONFIG.RA, and start it from the BBS's nightly event or from the Task Scheduler.
rem "< nul" keeps a failure in an unattended event from waiting at "Hit any key". The batch
rem file ends with GALDERN's own exit status.
cd /d "%~dp0"
galdern.exe < nul
set status=%errorlevel%
if %status% geq 2 goto failed
if %status% equ 1 goto missing
echo the four display files are written
goto end
:failed
echo GALDERN failed, see the report line above
goto end
:missing
echo users.bbs is missing
:end
exit /b %status%
