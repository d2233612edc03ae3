; The title menu's "シナリオツリー": the scenario tree of the demo's scenes
; (seltree.s). The chapters, the first branch and its first scene are open
; from the start; reading the story to its end (ending.s) opens the rest.
; A scene chosen in the tree replays from tree_scenes.s and comes back here
; with the tree open; leaving the tree goes back to the title.
!E901=1
!E902=1
!E911=1
!E921=1
@SELTREE
@JMP TITLE
