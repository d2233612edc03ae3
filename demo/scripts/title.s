; The demo's title: the title picture and its music; a click starts the
; story. V2 counts the clicks, V3 is 1 while the button is down (a held
; button counts once), and the click that led here is still down at first.
!V2=0
!V3=1
@BG TITLE,600
@MUSIC 2
:TITLE_LOOP
@VSYNC
@IF S5=1
{
@IF V3=0
!V2=V2+1
!V3=1
}
@IF S5=0
!V3=0
@IF V2>0
@JMP SCENE
@GO TITLE_LOOP
