; The title menu's "つづきから": the load screen over the title. A loaded
; game goes on where it was saved; closing the screen comes back here and
; returns to the title.
; A game loaded here goes on with the window menu as the story left it:
; allowed, saving still locked while the title is shown.
@SAVECTRL 1
@LOAD 0
@JMP TITLE
