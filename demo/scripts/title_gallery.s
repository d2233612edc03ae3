; The title menu's "ギャラリー": the gallery. Until it is built, back to
; the title.
@JMP TITLE
