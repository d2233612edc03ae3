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
*,110,90,290,270
*,340,270,500,420
*,540,100,700,250

; The title's menu: the circle with the game's name starts the story, the
; row along the bottom continues a saved game, opens the gallery or the
; scenario tree, or ends the program (demo/assets/pictures.py draws them).
:TITLEMENU
TYPE:0
GRA:TITLE,TITLE_H,1
*,230,90,570,430
*,40,500,190,550
*,230,500,380,550
*,420,500,590,550
*,630,500,760,550
