#RULE_ETC
; The demo's manga symbols.
; A sweat drop beside a sprite's head: runs twice, then ends.
:SWEAT
TYPE:TOP
GRA_C:MP_SWEAT,3
X60,Y30,T6,[2,P1,P2,P3,],E
; A twinkle beside a sprite's head with its sound; it stays at its last
; frame (halted), so the scene holds still while it waits for a click.
:SPARK
TYPE:TOP
GRA_C:MP_SPARK,4
SE:SE_SPARK
X-80,Y40,S1,T4,P1,P2,P3,P4,P3,H
; The same twinkle on the screen itself, over the constellation.
:TWINKLE
TYPE:ABS
GRA_C:MP_SPARK,4
SE:SE_SPARK
X520,Y210,S1,T4,P1,P2,P3,P4,P3,H
