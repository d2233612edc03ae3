#RULE_SPR
; The demo's sprite sets: Shiori in two poses with three faces, and the ink
; spirit Sumimaru with two. A face lies over its body at the given offset.
PREFIX:SHIORI,SH_
{
BODY:A,BODY_A
BODY:B,BODY_B
FACE:1,FACE_SMILE,110,95
FACE:2,FACE_CALM,110,95
FACE:3,FACE_SURPRISED,110,95
}
PREFIX:SUMI,SM_
{
BODY:A,BODY
FACE:1,FACE_NORMAL,50,90
FACE:2,FACE_HAPPY,50,90
}
#END
