; The way back to the title: the engine comes here from the window menu's
; and the top bar's "タイトルへ戻る" (after the confirmation), from the
; staff roll and from the scenario tree, with the scene already cleared to
; black. The title script makes the title the title screen again (its
; TITLEMODE 1 resets the game) and waits on its menu.
@JMP TITLE
