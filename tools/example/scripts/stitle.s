; Every way back to the title comes here (the window menu's タイトルへ戻る
; after the player's yes): to the title menu.
@JMP TITLE
