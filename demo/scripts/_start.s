; The demo's start script: it greets the player and waits for a click
; before the title.
!V1=1
綴りのデモへようこそ。クリックで始まります。
@CLICK
:WAITING
@VSYNC
@IF S5=0
@GO WAITING
@JMP TITLE
