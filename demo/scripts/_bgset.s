#RULE_BG
; The demo's background sets: the study by day and by night.
PREFIX:STUDY,BG_
{
BODY:R,STUDY
PARTS:D,
PARTS:N,_NIGHT
}
