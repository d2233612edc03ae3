; Scene one: the post office by day. Sayo finds a letter with no address.
@TITLE 第一話　宛名のない手紙
@BG BG_OFFICE,2
@MUSIC 2
港町の小さな郵便局。窓の外で、海がきらきら光っている。

; The door's bell (SE_BELL.ogg of the sound-effect archive): Sayo comes in.
@SE SE_BELL
@SPR #SAYOA1,2
>小夜
きょうの配達は、これでおしまい……あれ？

>小夜
宛名のない手紙が一通、カウンターに残っている。

>小夜
差出人の欄には「[~ゆうなぎ]夕凪の灯台より」とだけ書いてある。

>小夜
どうしよう？
@SELECT V10
{
<封を開けて読んでみる
!V11=1
<灯台まで届けに行く
!V11=2
}
@IF V11=1
{
>小夜
……だめだめ、人の手紙を読むなんて。
>小夜
やっぱり、灯台まで届けに行こう。
}
@ELSE
{
@SPR #SAYOA2,1
>小夜
よし、灯台まで届けに行こう！
}
@JMP SCENE2
