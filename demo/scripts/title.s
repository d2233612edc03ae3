; The demo's title: the title picture and its music, and the title menu as
; a click map (TITLEMENU in _map.s): the circle with the game's name starts
; the story; the row along the bottom continues a saved game, opens the
; gallery or the scenario tree, or ends the program. TITLEMODE 1 makes this
; the title screen (the game state reset, the message window and the
; story's sounds and overlay gone), as at the first start so after the
; ending; TITLEMODE 0 starts a game, so that the in-game keys and the wheel
; work in the story. SAVECTRL 1 wakes the window menu on the title (load,
; settings, quit) with saving locked, the same at the first start as after
; a game.
@TITLEMODE 1
@SAVECTRL 1
@BG TITLE,600
@MUSIC 2
@CLICKMAP TITLEMENU
{
<はじめから
!V90=1
<つづきから
!V90=2
<ギャラリー
!V90=3
<シナリオツリー
!V90=4
<おわる
!V90=5
}
@IF V90=0 @JMP TITLE
@IF V90=2 @JMP TITLE_LOAD
@IF V90=3 @JMP TITLE_GALLERY
@IF V90=4 @JMP TITLE_TREE
@IF V90=5 @JMP TITLE_EXIT
@TITLEMODE 0
; The story has begun: the window menu's items (save, load, settings, quit)
; may be picked from now on, with nothing locked.
@SAVECTRL 0
@JMP SCENE
