#RULE_ETC
; The demo's scenario tree (SELTREE, from title_tree.s). Level 0 lists the
; two chapters, level 1 a chapter's branches (the first chapter's over two
; pages), level 2 a branch's scenes, each replayed from tree_scenes.s. A
; node line: flag, x, y, text ("\n" breaks it), the next level's picture
; (a scene's: script.label), thumbnail and its place. The pictures and
; their cells are drawn by demo/assets/pictures.py. A branch's title is
; small enough that the longest ends before the scene counter the engine
; writes at the cell's top right.
; Flags: chapters 901-902, branches 911-914, scenes 921-925.
EXIT:845,26,998,77
PAGE:128,666,845,666,205,666,264,666,323,666,381,666,440,666,499,666,558,666,617,666,676,666,735,666
DESC1:31,18,36,31,69,23
DESC2:26,34,22
DESC3:218,31,33,218,90,23
●901,256,192,第一章　書斎\n墨の香りの午後,TR_BRANCH
○911,301,166,午後の書斎,TR_SCENE
・921,154,154,春の午後\n栞、筆をとる,TREE_SCENES.STUDY,TR_TH_STUDY,169,169
・922,154,346,墨丸\n硯から出てきた精,TREE_SCENES.SUMIMARU,TR_TH_STUDY,169,361
○912,301,282,どうしよう,TR_SCENE
・923,154,154,庭へ\n雨の音,TREE_SCENES.GARDEN,TR_TH_GARDEN,169,169
▲0
○913,301,166,一枚だけ書いてから,TR_SCENE
・924,154,154,紙の音\n一枚の字,TREE_SCENES.PAPER,TR_TH_STUDY,169,169
●902,256,346,第二章　星\n今日の一文字,TR_BRANCH
○914,301,166,星を読む,TR_SCENE
・925,154,154,夜の書斎\n星座の字,TREE_SCENES.NIGHT,TR_TH_GARDEN,169,169
