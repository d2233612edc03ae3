#RULE_BG
; No background sets: the backgrounds are plain pictures.
#END
