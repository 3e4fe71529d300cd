@echo off
echo This is %0, started with: %1 %2 %3
if "%1"=="" echo (give it a few words next time)
for %%f in (*.txt) do echo text file: %%f
if exist notes.txt echo NOTES.TXT is here
echo The shell is %COMSPEC%
