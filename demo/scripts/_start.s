; The demo's start script: the logo until a click, then the title. It waits
; by watching the mouse button (S5), which needs nothing but the frame loop.
!V1=1
@BG LOGO,0
:WAITING
@VSYNC
@IF S5=0
@GO WAITING
@JMP TITLE
