#RULE_ETC
; The demo's scenario tree (SELTREE, from title_tree.s). Level 0 lists the
; two chapters, level 1 a chapter's branches (the first chapter's over two
; pages), level 2 a branch's scenes, each replayed from tree_scenes.s. A
; node line: flag, x, y, text ("\n" breaks it), the next level's picture
; (a scene's: script.label), thumbnail and its place. The pictures and
; their cells are drawn by demo/assets/pictures.py.
; Flags: chapters 901-902, branches 911-914, scenes 921-925.
EXIT:660,20,780,60
PAGE:100,520,660,520,160,520,206,520,252,520,298,520,344,520,390,520,436,520,482,520,528,520,574,520
DESC1:24,14,28,24,54,18
DESC2:20,20,24
DESC3:170,24,26,170,70,18
●901,200,150,第一章　書斎\n墨の香りの午後,TR_BRANCH
○911,160,130,午後の書斎,TR_SCENE
・921,120,120,春の午後\n栞、筆をとる,TREE_SCENES.STUDY,TR_TH_STUDY,132,132
・922,120,270,墨丸\n硯から出てきた精,TREE_SCENES.SUMIMARU,TR_TH_STUDY,132,282
○912,160,220,どうしよう,TR_SCENE
・923,120,120,庭へ\n雨の音,TREE_SCENES.GARDEN,TR_TH_GARDEN,132,132
▲0
○913,160,130,一枚だけ書いてから,TR_SCENE
・924,120,120,紙の音\n一枚の字,TREE_SCENES.PAPER,TR_TH_STUDY,132,132
●902,200,270,第二章　星\n今日の一文字,TR_BRANCH
○914,160,130,星を読む,TR_SCENE
・925,120,120,夜の書斎\n星座の字,TREE_SCENES.NIGHT,TR_TH_GARDEN,132,132
