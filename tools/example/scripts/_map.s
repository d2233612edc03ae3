#RULE_ETC
; The title's menu: three items, drawn by pictures.py on TITLE and lit on
; TITLE_H. Each region is x1,y1,x2,y2 and answers the option of the same
; place in title.s.
:TITLEMENU
TYPE:0
GRA:TITLE,TITLE_H,1
*,300,330,500,380
*,300,400,500,450
*,300,470,500,520
