#RULE_ETC
; The demo's system screens. The text backlog darkens the scene with the
; night's ink colour instead of a base picture, and its exit button sits at
; the bottom right (the rest of its layout is in config.txt, cells 98-112).
BLOG_DARK,16,12,30,208
BLOG_TYPE,0
BLOG_EXIT,660,540,760,576
