#RULE_VIEWER
; The demo's gallery (VIEWER in title_gallery.s). Every page shares the
; tabs along the top (M1 to M4), the notes page's tab beside the exit button
; (M5) and its exit button; the sheets GAL_*_B, _S and _H are drawn by
; demo/assets/pictures.py with the same rectangles.
:VIEW_0
{
M1:538,26,691,82
M2:704,26,858,82
M3:870,26,1011,82
M4:371,26,525,82
M5:653,691,819,748
}
; Pictures: the logo and the title are seen before the gallery can be
; opened; the story's backgrounds unlock as it shows them. The sky is wider
; than the screen and scrolls in the viewer.
:VIEW_1
{
TYPE:0
GRA:GAL_PIC_B,GAL_PIC_S,GAL_PIC_H
MUSIC:2
1:64,128
2:384,128
3:704,128
4:224,371
5:544,371
THM_SIZE:256,192
PLATE:GAL_LOCK
SABUN_TYPE:2
; Each item's seen and total variants ("1/2") at the thumbnail's bottom
; right, inside its white line, in the glyphs of GAL_COUNTER (digits and a
; slash on a dark plate, 12 x 18 each, readable on any thumbnail).
SABUN_FONT:GAL_COUNTER
SABUN_POS:248,164
CAPTION:64,691,0,0
PER_NUM:GAL_DIGITS
PER_POS:832,622
PER_MPOS:896,622
EXIT:832,691,998,748
SET:1
}
{
0:TH_LOGO,LOGO
0:TH_TITLE,TITLE
0:TH_STUDY,#STUDYRD,#STUDYRN
0:TH_GARDEN,BG_GARDEN
0:TH_SKY,BG_SKY→
}
; Scenes: the story from its start, open once the logo was seen (the flag
; of any picture seen); the second opens when the story was read to its end.
:VIEW_2
{
TYPE:1
GRA:GAL_SCN_B,GAL_SCN_S,GAL_SCN_H
1:192,192
2:576,192
PLATE:GAL_LOCK
CAPTION:192,422,0,0
EXIT:832,691,998,748
SET:1
}
{
1:998,SCENE,はじまり ― 春の午後の書斎,TH_STUDY
2:101,SCENE,もういちど ― 星を読んだあとで,TH_NIGHT
}
; Music: item n plays music n.
:VIEW_3
{
TYPE:3
GRA:GAL_MUS_B,GAL_MUS_S,GAL_MUS_H
1:192,256
2:576,256
THM_SIZE:256,102
PLAY:256,486,384,550
PAUSE:448,486,576,550
STOP:640,486,768,550
EXIT:832,691,998,748
}
; Characters: Shiori in her two poses with three faces and Sumimaru with
; two, over the story's backgrounds (the character viewer; its panel,
; plate, arrows and buttons are the "charview" pictures of
; assets/pictures.py).
:VIEW_4
{
TYPE:4
GRA:書斎,#STUDYRD,夜の書斎,#STUDYRN,庭,BG_GARDEN
CHARA:栞,#SHIORI,墨丸,#SUMI
CHR_PANEL:26,115
CHR_TXT_OFS:-3
SEL_Y:128,184,241,297,51
SEL_X:45,83,294,36
HIDE:51,371,166,410
EXIT:205,371,320,410
SET:2
}
{
BODY:立ち姿,A,筆を持つ,B
FACE:笑顔,1,落ち着き,2,驚き,3
}
{
BODY:いつもの,A
FACE:ふつう,1,うれしい,2
}
; Notes: three cards of the story's calligraphy, always shown; a card
; lights under the mouse and does nothing when clicked. Each wears the seal
; GAL_SEAL in its top left corner (the plate of an item that is always
; shown). The cards' text is drawn on the sheets (the "notes" pictures of
; assets/pictures.py); an item's own text only names it here.
:VIEW_5
{
TYPE:2
GRA:GAL_NOTE_B,GAL_NOTE_S,GAL_NOTE_H
MUSIC:2
1:64,141
2:371,141
3:678,141
THM_SIZE:282,384
PLATE2:GAL_SEAL
EXIT:832,691,998,748
SET:1
}
{
0:墨をする
0:筆をもつ
0:今日の一文字
}
