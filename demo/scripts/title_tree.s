; The title menu's "シナリオツリー": the scenario tree of the demo's
; scenes. Until it is built, back to the title.
@JMP TITLE
