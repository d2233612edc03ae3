#RULE_VIEWER
; The demo's gallery (VIEWER in title_gallery.s). Every page shares the
; tabs along the top (M1 to M4), the notes page's tab beside the exit button
; (M5) and its exit button; the sheets GAL_*_B, _S and _H are drawn by
; demo/assets/pictures.py with the same rectangles.
:VIEW_0
{
M1:420,20,540,64
M2:550,20,670,64
M3:680,20,790,64
M4:290,20,410,64
M5:510,540,640,584
}
; Pictures: the logo and the title are seen before the gallery can be
; opened; the story's backgrounds unlock as it shows them. The sky is wider
; than the screen and scrolls in the viewer.
:VIEW_1
{
TYPE:0
GRA:GAL_PIC_B,GAL_PIC_S,GAL_PIC_H
MUSIC:2
1:50,100
2:300,100
3:550,100
4:175,290
5:425,290
THM_SIZE:200,150
PLATE:GAL_LOCK
SABUN_TYPE:2
; Each item's seen and total variants ("1/2") at the thumbnail's bottom
; right, inside its white line, in the glyphs of GAL_COUNTER (digits and a
; slash on a dark plate, 12 x 18 each, readable on any thumbnail).
SABUN_FONT:GAL_COUNTER
SABUN_POS:194,128
CAPTION:50,540,0,0
PER_NUM:GAL_DIGITS
PER_POS:650,486
PER_MPOS:700,486
EXIT:650,540,780,584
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
1:150,150
2:450,150
PLATE:GAL_LOCK
CAPTION:150,330,0,0
EXIT:650,540,780,584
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
1:150,200
2:450,200
THM_SIZE:200,80
PLAY:200,380,300,430
PAUSE:350,380,450,430
STOP:500,380,600,430
EXIT:650,540,780,584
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
CHR_PANEL:20,90
CHR_TXT_OFS:-2
SEL_Y:100,144,188,232,40
SEL_X:35,65,230,28
HIDE:40,290,130,320
EXIT:160,290,250,320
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
1:50,110
2:290,110
3:530,110
THM_SIZE:220,300
PLATE2:GAL_SEAL
EXIT:650,540,780,584
SET:1
}
{
0:墨をする
0:筆をもつ
0:今日の一文字
}
