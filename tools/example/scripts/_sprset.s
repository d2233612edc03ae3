#RULE_SPR
; Sayo: one body, two faces laid over it at 90, 40.
; #SAYOA1 is her usual face, #SAYOA2 her smile.
PREFIX:SAYO,SY_
{
BODY:A,BODY
FACE:1,FACE_NORMAL,90,40
FACE:2,FACE_SMILE,90,40
}
#END
