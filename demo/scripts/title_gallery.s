; The title menu's "ギャラリー": the gallery (_view.s) until the player
; leaves it, then back to the title. A scene replayed from it comes back to
; the gallery, not here.
@VIEWER 1
@JMP TITLE
