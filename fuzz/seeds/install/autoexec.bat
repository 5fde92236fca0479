@echo off
rem start-up
PATH C:\DOS;C:\
cd \vd6
vdtsr.exe /q
cd C:\
mode con codepage prepare=((866) C:\DOS\EGA.CPI)
keyrus.com
cd..
CD /tmp
ver > nul
