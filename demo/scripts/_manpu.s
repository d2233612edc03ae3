#RULE_ETC
; The demo's manga symbols.
; A sweat drop beside a sprite's head: runs twice, then ends.
:SWEAT
TYPE:TOP
GRA_C:MP_SWEAT,3
X77,Y38,T6,[2,P1,P2,P3,],E
; A twinkle beside a sprite's head with its sound; it stays at its last
; frame (halted), so the scene holds still while it waits for a click.
:SPARK
TYPE:TOP
GRA_C:MP_SPARK,4
SE:SE_SPARK
X-102,Y51,S1,T4,P1,P2,P3,P4,P3,H
; The same twinkle on the screen itself, over the constellation.
:TWINKLE
TYPE:ABS
GRA_C:MP_SPARK,4
SE:SE_SPARK
X666,Y269,S1,T4,P1,P2,P3,P4,P3,H
; The duel's effects (mapctrl.s): each holds the duel still while it plays
; (DEVOTE) and then ends. The start, the win, the loss and the guard are
; words across the middle of the screen (a symbol is placed by its
; centre); the player's attacks (VDN_A1 to VDN_A5) a brush
; stroke over Sumimaru, his attack (BT_INK) an ink stroke over Shiori.
:BATTLE_START
TYPE:ABS,DEVOTE
GRA_C:MP_BT_START,4
X512,Y384,T2,P1,P2,P3,P4,T20,P4,E
:BATTLE_WIN
TYPE:ABS,DEVOTE
GRA_C:MP_BT_WIN,4
X512,Y384,T2,P1,P2,P3,P4,T30,P4,E
:BATTLE_LOSE
TYPE:ABS,DEVOTE
GRA_C:MP_BT_LOSE,4
X512,Y384,T2,P1,P2,P3,P4,T30,P4,E
:DEFENCE
TYPE:ABS,DEVOTE
GRA_C:MP_BT_GUARD,4
X512,Y384,T2,P1,P2,P3,P4,E
:VDN_A1
TYPE:ABS,DEVOTE
GRA_C:MP_BT_SLASH,4
SE:SE_PAGE
X812,Y385,S1,T3,P1,P2,P3,P4,E
:VDN_A2
TYPE:ABS,DEVOTE
GRA_C:MP_BT_SLASH,4
X812,Y365,T3,P1,P2,P3,P4,E
:VDN_A3
TYPE:ABS,DEVOTE
GRA_C:MP_BT_SLASH,4
X812,Y345,T3,P1,P2,P3,P4,E
:VDN_A4
TYPE:ABS,DEVOTE
GRA_C:MP_BT_SLASH,4
X812,Y325,T3,P1,P2,P3,P4,E
:VDN_A5
TYPE:ABS,DEVOTE
GRA_C:MP_BT_SLASH,4
SE:SE_SPARK
X812,Y345,S1,T4,P1,P2,P3,P4,P3,P4,E
:BT_INK
TYPE:ABS,DEVOTE
GRA_C:MP_BT_INK,4
X165,Y380,T3,P1,P2,P3,P4,E
