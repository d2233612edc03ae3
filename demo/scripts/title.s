; The demo's title: the title picture and its music; a click starts the
; story. TITLEMODE 1 makes this the title screen (the game state reset, the
; message window and the story's sounds and overlay gone), as at the first
; start so after the ending; TITLEMODE 0 starts a game, so that the in-game
; keys and the wheel work in the story.
@TITLEMODE 1
@BG TITLE,600
@MUSIC 2
@CLICK
@TITLEMODE 0
@JMP SCENE
