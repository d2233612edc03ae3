#RULE_ETC
; The demo's click map: three constellations over the night sky. Each
; region line pairs with an option of the CLICKMAP command, in order; a
; region shows the same rectangle of the hover picture while the mouse is
; on it, fading out slowly ("*") when it leaves.
:STARS
TYPE:0
GRA:MAP_SKY,MAP_SKY_H,1
*,110,90,290,270
*,340,270,500,420
*,540,100,700,250
