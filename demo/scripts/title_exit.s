; The title menu's "おわる": the exit confirmation; declined, back to the
; title.
@EXITGAME
@JMP TITLE
