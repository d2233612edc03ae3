#RULE_ETC
; The demo's system layouts: the settings screen's voice page, one row for
; each character (Shiori's voices begin with SHI, Sumimaru's with SUM): a
; volume slider, a test button and on and off buttons, placed from the
; row's corner. The page switch sits where the first page shows it.
FILTER_PAGE,520,296,760,324
FILTER_MATCH,1
FILTER_VOLUME,260,20,140,0
FILTER_TEST,80,28,420,-4
FILTER_BUTTON,70,28,520,-4,600,-4
FLT00,SHI,60,120,255
FLT01,SUM,60,200,255
; The demo's system screens. The text backlog darkens the scene with the
; night's ink colour instead of a base picture, and its exit button sits at
; the bottom right (the rest of its layout is in config.txt, cells 98-112).
BLOG_DARK,16,12,30,208
BLOG_TYPE,0
BLOG_EXIT,660,540,760,576
