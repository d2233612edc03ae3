; The demo's title: it counts the player's clicks in V2 and goes on waiting.
; V3 is 1 while the button is down, so a held button counts once; the click
; that led here is still down at first.
!V2=0
!V3=1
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
@GO TITLE_LOOP
