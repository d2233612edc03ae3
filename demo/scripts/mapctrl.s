#RULE_ETC
; The demo's duel, "すみくらべ": Shiori's brush against Sumimaru. MAP
; SUMIKURABE starts it; V100 is 1 when Shiori wins, 2 when Sumimaru does.
; The common section: the player's side (HP, the charge gauge, the power
; of attack levels 1 to 5, the combo multipliers in tenths).
; The gauge fills over about three seconds (one point a 33 ms step) and
; lights a brush button at each fifth; a brush costs a fifth per level.
; Holding the guard drains the gauge; an attack whose timer is within
; 300 ms of its end strikes at once against the guard.
:VORDAN
HP,120
GUARD_TIME,300
CHG_MAX,100
CHG,1,1
ATK_POW,6,14,24,36,80
ATK_DAM_TIME,300,300,300,300,600
COMBO_POS,100,470
COMBO,10,12,14,17,20,0
; Sumimaru: two quick splashes, then a slow heavy one that makes him
; bolder (his power grows) when it lands; guarded, the splashes cost the
; gauge a little and the heavy one more. 一閃 (level 5) alone can finish
; him, and lights only once the brushes have brought his HP down to its
; power: brushes first, guarding his strikes, then a full gauge for 一閃.
; He smiles once his HP is below half.
:SUMIKURABE
BG,BT_BG
CHR_L,#SHIORIB2,0
CHR_R,#SUMIA1,50,#SUMIA2,0
HP,200
POW,10,20
NAME,墨丸
; Shiori (410 wide) stands at the screen's left edge so that her raised
; brush stays inside her side's mask (0 to 360).
CHR_OFS,-360,300,-130
FINISH,1
ATK_MULTI,10,20,10,10,10,10,10,10,10,10
ATK_REDUCE,10,20,10,10,10
; The timer bar runs down at twice its milliseconds' pace: 1.5 s and 2 s.
ATK_DELAY,3000,4000,1800,1800,1800
ATK_SP,2,1,2
ATK_COL,$FFE06050,$FFB070FF,$FFE06050,$FFE06050,$FFE06050
ATK_ANIM,BT_INK,BT_INK,BT_INK,BT_INK,BT_INK
ATK_DAMAGE,#SHIORIA3,#SHIORIA3,,,
ATK_DAM_TIME,500,500,500,500,500
DAM_L_SE,SE_SPLASH,SE_SPLASH,SE_SPLASH,SE_SPLASH,SE_SPLASH
DAM_R_SE,SE_PAGE,SE_PAGE,SE_PAGE,SE_PAGE,SE_SPARK
SEQ,1,1,2,0
