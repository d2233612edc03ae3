#RULE_BG
; The demo's background sets: the study by day (no part) and by night (the
; night veil with the window's night sky on top).
PREFIX:STUDY,BG_
{
BODY:R,STUDY
PARTS:D,
PARTS:N,NIGHT
}
#END
