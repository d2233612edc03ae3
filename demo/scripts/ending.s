; The demo's ending, after the story's last line: a staff roll over the
; study and then the garden, cross-faded, with music that plays once. The
; story read to its end opens the whole scenario tree (seltree.s). Then
; back to the title.
!E911=1
!E912=1
!E913=1
!E914=1
!E921=1
!E922=1
!E923=1
!E924=1
!E925=1
; Centred on 512, a line every 640 ms (40 pixels of rise), 40 high. The
; roll centres each line by itself, so a role and its name take a line each.
@ROLLMODE 1,512,640,40
@MUSIC 2
@BG BG_STUDY
インクの庭

物語
墨と庭の会

絵
筆と紙の会

音楽
合成の鈴

声
読みあげの栞
@BG BG_GARDEN

エンジン
Tsuzuri

ありがとうございました















@ROLLMODE 0
@JMP TITLE
