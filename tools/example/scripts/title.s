; The title: its picture and a menu of three items, the click map TITLEMENU
; of _map.s. TITLEMODE 1 makes this the title screen (the game's variables
; cleared, saving locked). The window menu's items wake at the first
; SAVECTRL and stay awake: SAVECTRL 1 here offers loading, the settings and
; quitting from the window menu at the first start too, saving still locked.
@TITLEMODE 1
@SAVECTRL 1
@BG TITLE,2
; The title's music (M01.wav of the music archive); it goes on playing when
; the menu comes back, and the story's music replaces it.
@MUSIC 1
@CLICKMAP TITLEMENU
{
<はじめから
!V90=1
<つづきから
!V90=2
<おわる
!V90=3
}
@IF V90=2 @JMP TITLE_LOAD
@IF V90=3 @JMP TITLE_EXIT
@IF V90<>1 @JMP TITLE
; はじめから: a game starts, and saving and loading are allowed (which also
; wakes the window menu's items).
@TITLEMODE 0
@SAVECTRL 0
@JMP SCENE1
