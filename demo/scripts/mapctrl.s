#RULE_ETC
; The demo's duel, "すみくらべ": Shiori's brush against Sumimaru. MAP
; SUMIKURABE starts it; V100 is 1 when Shiori wins, 2 when Sumimaru does.
; The common section: the player's side (HP, the charge gauge, the power
; of attack levels 1 to 5, the combo multipliers in tenths).
:VORDAN
HP,100
GUARD_TIME,200
CHG_MAX,100
CHG,5,3
ATK_POW,10,20,30,40,50
ATK_DAM_TIME,300,300,300,300,600
COMBO_POS,100,470
COMBO,10,12,15,20,0
; Sumimaru: two attacks in turn, the second slower and stronger (it also
; raises his power); he smiles once his HP is below half.
:SUMIKURABE
BG,BT_BG
CHR_L,#SHIORIB2,0
CHR_R,#SUMIA1,50,#SUMIA2,0
HP,60
POW,8,16
NAME,墨丸
; Shiori (410 wide) stands at the screen's left edge so that her raised
; brush stays inside her side's mask (0 to 360).
CHR_OFS,-360,300,-130
FINISH,0
ATK_MULTI,10,15,10,10,10,10,10,10,10,10
ATK_REDUCE,10,20,10,10,10
ATK_DELAY,1800,2400,1800,1800,1800
ATK_SP,2,1,4
ATK_COL,$FFE06050,$FFB070FF,$FFE06050,$FFE06050,$FFE06050
ATK_ANIM,BT_INK,BT_INK,BT_INK,BT_INK,BT_INK
ATK_DAMAGE,#SHIORIA3,#SHIORIA3,,,
ATK_DAM_TIME,500,500,500,500,500
DAM_L_SE,SE_SPLASH,SE_SPLASH,SE_SPLASH,SE_SPLASH,SE_SPLASH
DAM_R_SE,SE_PAGE,SE_PAGE,SE_PAGE,SE_PAGE,SE_SPARK
SEQ,1,2,0
