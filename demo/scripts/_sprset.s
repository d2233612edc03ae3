#RULE_SPR
; The demo's sprite sets: Shiori in two poses with three faces, and the ink
; spirit Sumimaru with two. A face lies over its body at the given offset.
PREFIX:SHIORI,SH_
{
BODY:A,BODY_A
BODY:B,BODY_B
FACE:1,FACE_SMILE,141,122
FACE:2,FACE_CALM,141,122
FACE:3,FACE_SURPRISED,141,122
}
PREFIX:SUMI,SM_
{
BODY:A,BODY
FACE:1,FACE_NORMAL,64,115
FACE:2,FACE_HAPPY,64,115
}
#END
