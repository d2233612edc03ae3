#RULE_ETC
; The demo's system layouts: the settings screen's voice page, one row for
; each character (Shiori's voices begin with SHI, Sumimaru's with SUM): a
; volume slider, a test button and on and off buttons, placed from the
; row's corner. The page switch sits where the first page shows it.
FILTER_PAGE,666,379,973,415
FILTER_MATCH,1
FILTER_VOLUME,333,26,179,0
FILTER_TEST,102,36,538,-5
FILTER_BUTTON,90,36,666,-5,768,-5
FLT00,SHI,77,154,255
FLT01,SUM,77,256,255
; The demo's system screens. The text backlog darkens the scene with the
; night's ink colour instead of a base picture, and its exit button sits at
; the bottom right (the rest of its layout is in config.txt, cells 98-112).
BLOG_DARK,16,12,30,208
BLOG_TYPE,0
BLOG_EXIT,845,691,973,737
