; The title menu's "つづきから": the load screen. Until it is built, back
; to the title.
@JMP TITLE
