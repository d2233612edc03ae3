; The demo's start script: the logo until a click (a click wait, so even a
; tap shorter than a frame counts), then the title.
!V1=1
@BG LOGO,0
@CLICK
@JMP TITLE
