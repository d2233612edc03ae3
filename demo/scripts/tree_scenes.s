; Scenes replayed from the scenario tree (seltree.s): each stages a moment
; of the story again and goes back to the tree with SELTREE CONTINUE.
:STUDY
@BG #STUDYRD,600
@SPR #SHIORIA1,2
>栞
墨をすって、最初の一文字を書きましょう。
@SELTREE CONTINUE

:SUMIMARU
@BG #STUDYRD,600
@SPR #SHIORIA3,#SUMIA1,2
>墨丸
ぼくは墨丸。墨の精だよ！
@SELTREE CONTINUE

:GARDEN
@BG BG_GARDEN,600
@SPR #SHIORIA1,2
>栞
雨の音がきこえる。庭へ出てみよう。
@SELTREE CONTINUE

:PAPER
@BG #STUDYRD,600
@SPR #SHIORIB2,2
>栞
一枚だけ、書いてから行くね。
@SELTREE CONTINUE

:NIGHT
@BG #STUDYRN,600
@SPR #SHIORIA2,#SUMIA1,2
>墨丸
星がならんで、字になってる！
@SELTREE CONTINUE
