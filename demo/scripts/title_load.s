; The title menu's "つづきから": the load screen over the title. A loaded
; game goes on where it was saved; closing the screen comes back here and
; returns to the title.
@LOAD 0
@JMP TITLE
