; After the word of the day: Sumimaru asks the reader's name (the name
; entry; "＄０" in a line is the name given) and challenges Shiori to a
; duel of brushes, "すみくらべ" (MAP with the battle of mapctrl.s). V100
; says who won and picks the line after it. scene.s calls this and goes on
; to its ending.
@FACE
@SPR #SHIORIB1,#SUMIA1,1
>墨丸
ねえ、そこで読んでいるきみ。名前をおしえてよ！
@SETNAME ,0
>墨丸
＄０っていうんだね。よろしく！
>栞
それじゃあ、＄０に見てもらいましょう。墨丸、すみくらべよ！
@MUSIC 2
@MAP SUMIKURABE
@MUSIC 1
@BG #STUDYRD,1
@SPR #SHIORIB1,#SUMIA2,1
@IF V100=1
{
>墨丸
まいった！　栞の筆はつよいなあ。
}
@ELSE
{
>栞
まけちゃった。墨丸、つよいのね。
}
@RETURN
