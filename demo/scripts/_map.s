#RULE_ETC
; The demo's click map: three constellations over the night sky. Each
; region line pairs with an option of the CLICKMAP command, in order; a
; region shows the same rectangle of the hover picture while the mouse is
; on it, fading out slowly ("*") when it leaves. The map has no base picture
; of its own: the scene (MAP_SKY as the background) and its message window,
; with the question, stay under the regions.
:STARS
TYPE:0
GRA:,MAP_SKY_H,1
*,141,115,371,346
*,435,346,640,538
*,691,128,896,320

; The title's menu: the circle with the game's name starts the story, the
; row along the bottom continues a saved game, opens the gallery or the
; scenario tree, or ends the program (demo/assets/pictures.py draws them).
:TITLEMENU
TYPE:0
GRA:TITLE,TITLE_H,1
*,294,115,730,550
*,51,640,243,704
*,294,640,486,704
*,538,640,755,704
*,806,640,973,704
