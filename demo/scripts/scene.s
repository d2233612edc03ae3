; The demo's story, "インクの庭" (The Ink Garden): Shiori, a student of
; calligraphy, meets Sumimaru, a spirit of ink, in her study, follows it
; into the garden through the rain and finds her word of the day in the
; stars. Every text line waits for a click; demo/README.md lists the stops
; in order with what the screen shows at each.
@TITLE インクの庭
@MUSIC 1
@BG #STUDYRD,1000
春の午後。書斎には墨の香りがただよっている。

; Shiori comes in, with her face beside the text and her voice.
@SPR #SHIORIA1,2
@FACE FC_SHIORI_SMILE
>栞
@CV SHI001
[~すみ]墨をすって、最初の一文字を書きましょう。

@SPR #SHIORIB2,0
@FACE FC_SHIORI_CALM,0
>栞
筆をとって、[W 400]ゆっくりと……[S 40][C F80]息をととのえる。

; A paper lantern (a picture object) fades in and drifts to its place.
@SE SE_CHIME
@OBJ_SET 0,OB_LANTERN,819,51,0
@OBJ_IN 0,480,896,-128,0
@OBJ_MOV 0,640,768,77,0
そのとき、天井の提灯がふわりと灯った。

; Sumimaru jumps out of the inkstone: vertical blinds.
@FACE
@SPR #SHIORIA3,#SUMIA1,11
>？？？
@CV SUM001
ぼくは墨丸。墨の精だよ！

@MANPU SWEAT,0
@SHAKE 0,10,200
>栞
@CV SHI002
[F 2]えっ[F 0]、[~すずり]硯の中から出てきたの？

; Sumimaru hops about, then smiles.
@MOV_SPR 1,320,-51,-77
@MOV_SPR 1,320,0,0
@SPR -,#SUMIA2
>墨丸
@CV SUM002
そとへ行こう。雨の音もいいよ。

>栞
どうしよう？
@SELECT V10
{
<庭へ出てみる
!V12=1
<一枚だけ書いてから
!V12=2
}
@IF V12=2 @MULTI SE_PAGE

; The garden, through the swirl mask (soft edge), once Sumimaru and the
; lantern have gone.
@OUT_SPR 1,320,154,0
@OBJ_OUT 0,320,768,-128,0
@OBJ_DEL 0
@CLRS 0
@MASK RULE_SWIRL
@SE SE_STEP
@BG BG_GARDEN,6
@SPR #SHIORIA1,1
庭の[~かえで]楓が、夕日に赤くそまっている。

; Rain: the background becomes a picture sequence, with a looping sound
; that fades in.
@CLRS 0
@LPSEFI LOOP_RAIN,2000,0
@BG_ANIM RAIN,2
ぽつり、ぽつりと雨がふりはじめた。

; The families of screen transitions, one after another, while the rain
; turns to the crickets of the night.
@SE SE_SPLASH
@LPSEXF LOOP_CRICKET,1500
@BG S224,17
@BG BG_GARDEN,18
@BG S000,13
@BG BG_GARDEN,9
@BG S000,20
@MUSIC 2
@BG #STUDYRN,22
@SPR #SHIORIA2,#SUMIA1,12
>栞
@CV SHI003
夜になった。窓の外で、星が文字みたいにならんでる。

; The wide sky: the view opens on its upper left and then glides and
; zooms to the constellation.
@CLRS 0
@BGZOOM 1000,0,512,384
@BG BG_SKY,15
@BGZOOM 1600,2000,1536,384
@UNTIL BGZ
@OVR S0013,0
>栞
あの星座、硯のかたちをしてる！[MANP TWINKLE,2]

; The click map: one region for each constellation. The twinkle (slot 2)
; ends with the sky.
@MANPU ,2
@OVR OFF,0
@BGZOOM 0,0,0,0
@BG MAP_SKY,2
どの星座を読む？\
@CLICKMAP STARS
{
<筆
!V11=1
<硯
!V11=2
<紙
!V11=3
}
@CLS
@IF V11=0 !V11=2

>墨丸
[cv SUM003]ふんふふん。[U CV]見てて！

; The movie; then the study comes back through the swirl mask fade. Its
; pictures were drawn at 12 a second: the stand-in sequence, for a player
; who chose pictures over movies, runs at that rate too, so that both last
; the movie's 2 s and keep with its sound.
@SEOFF
!S39=12
@ANIM INKDROP.MPG
@BG #STUDYRD,0
@SPR #SHIORIB1,#SUMIA2,0
@MFADE 1500,RULE_SWIRL
@MUSIC 1
@FACE FC_SHIORI_SMILE
>栞
@CV SHI004
@SYNC 700,M,SPARK,0
@SYNC 1800,F,FC_SHIORI_CALM
今日の一文字は「庭」にしよう。墨丸、ありがとう。

; The reader's name and the duel (duel.s).
@CALL DUEL

@MUSIC -20
@FACE
@CLRS 0
@BG S000,1200
おしまい。クリックでタイトルにもどります。
!V20=1
; Read to its end: the gallery opens its second scene (_view.s).
!E101=1
; The staff roll, then the title (ending.s).
@JMP ENDING
