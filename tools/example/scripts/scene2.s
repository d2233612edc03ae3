; Scene two: the harbour at dusk, and the end. Back to the title.
@TITLE 第二話　灯台の下で
@BG BG_HARBOR,2
夕方の港。灯台にあかりがともりはじめた。

@SPR #SAYOA1,1
>小夜
灯台守さん、いませんか？　お手紙です。

返事はない。でも、扉のすきまから一枚の紙が見えた。

@IF V11=1
{
>小夜
「読まずに届けてくれて、ありがとう」……？
}
@ELSE
{
>小夜
「まっすぐ届けてくれて、ありがとう」……？
}
@SPR #SAYOA2,1
>小夜
ふふっ。この手紙は、わたしあてだったんだ。

おしまい。クリックでタイトルへ戻ります。
@CLRS 1
@BG S000,2
@JMP TITLE
