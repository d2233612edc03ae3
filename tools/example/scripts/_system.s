#RULE_ETC
; The text backlog's exit button (SYS_BL_END1, and SYS_BL_END2 under the
; mouse); the rest of its layout is text_backlog in config.txt.
BLOG_EXIT,590,536,720,570
