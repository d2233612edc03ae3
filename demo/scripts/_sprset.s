#RULE_SPR
; The demo's sprite sets: a guide in two poses with three faces.
PREFIX:GUIDE,GD_
{
BODY:A,BODY_A
BODY:B,BODY_B
FACE:1,FACE_SMILE
FACE:2,FACE_CALM
FACE:3,FACE_SURPRISED,0,-4
}
