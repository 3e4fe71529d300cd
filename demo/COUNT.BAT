@echo off
if "%1"=="inner" goto inner
set N=*
:again
echo %N%
set N=%N%*
if not "%N%"=="******" goto again
set N=
call count inner
echo back in the outer level
goto end
:inner
echo called with %1
:end
