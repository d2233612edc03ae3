; つづきから: the load screen over the title. A loaded game goes on where it
; was saved; closing the screen comes back here, and so to the title.
@SAVECTRL 1
@LOAD 0
@JMP TITLE
